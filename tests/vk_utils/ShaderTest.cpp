// Run-time GLSL compilation, optimisation and shader modules.
#include "Intercept.h"
#include "TestShaders.h"
#include "VkFixture.h"

#include <FL/Fl_Vk_Utils.H>

#include <gmock/gmock.h>
#include <spirv-tools/libspirv.hpp>

#include <stdexcept>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Locals that the unoptimised compiler keeps as function-scope variables.
const char* kFragment = R"(#version 450
layout(location = 0) in vec3 color;
layout(location = 0) out vec4 outColor;
void main() {
  vec3 c = color;
  float k = 2.0;
  for (int i = 0; i < 3; ++i) c = c * 0.5 + vec3(0.1);
  c *= k;
  outColor = vec4(c, 1.0);
}
)";

// Both numbers are fixed by the SPIR-V specification: the opcode of a variable declaration and the
// storage class of a variable local to a function.
const uint32_t kOpVariable = 59;
const uint32_t kStorageFunction = 7;

// Function-scope OpVariable instructions of a module.
int function_variables(const std::vector<uint32_t>& words) {
  int n = 0;
  // Instructions start after the five-word header. The first word of each holds its length in
  // words in the high half and its opcode in the low half, so 0x0004003B is a four-word OpVariable
  // (59).
  for (size_t i = 5; i < words.size();) {
    const uint32_t count = words[i] >> 16, op = words[i] & 0xFFFF;
    // A length of zero would leave i where it is and loop forever.
    if (count == 0) break;
    // The storage class is the fourth word, after the result type and result id. Shader inputs and
    // outputs are OpVariable too, but with other storage classes, so they are not counted.
    if (op == kOpVariable && count >= 4 && words[i + 3] == kStorageFunction) ++n;
    i += count;
  }
  return n;
}

TEST(ShaderCompile, ProducesVulkanSpirv) {
  struct Case {
    const char* name;
    const char* source;
    shaderc_shader_kind kind;
    bool optimize;
  };
  const Case cases[] = {
    {"tri.vert", kVertex, shaderc_vertex_shader, true},
    {"tri.frag", kFragment, shaderc_fragment_shader, true},
    {"tri.frag", kFragment, shaderc_fragment_shader, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.optimize ? " -O" : ""));
    const std::vector<uint32_t> words = compile_glsl_to_spirv(c.source, c.kind, c.name, c.optimize);
    // ASSERT rather than EXPECT, because the lines below index the header and would read past the
    // end of a shorter vector.
    ASSERT_GE(words.size(), 5u);
    EXPECT_EQ(words[0], 0x07230203u);
    EXPECT_EQ(words[1], 0x00010500u);  // SPIR-V 1.5, the version of Vulkan 1.2
    // vk_is_spirv takes its size in bytes, hence the factor of 4.
    EXPECT_TRUE(vk_is_spirv(words.data(), words.size() * 4));
  }
}

// The performance passes run even when the compiler itself does not optimise:
// function-scope variables are promoted to registers either way.
TEST(ShaderCompile, UnoptimisedCompileStillRunsThePerformancePasses) {
  const std::vector<uint32_t> plain =
      compile_glsl_to_spirv(kFragment, shaderc_fragment_shader, "f.frag", false);
  EXPECT_EQ(function_variables(plain), 0);
}

TEST(ShaderCompile, SyntaxErrorThrowsWithTheCompilerText) {
  const char* broken = "#version 450\nvoid main() { float x = ; }\n";
  try {
    compile_glsl_to_spirv(broken, shaderc_fragment_shader, "broken_shader.frag", true);
    // Reached only when the compile returns normally, so a broken shader that is accepted cannot
    // pass unnoticed.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_THAT(what, StartsWith("Shader compilation failed: "));
    EXPECT_THAT(what, HasSubstr("broken_shader.frag"));
    EXPECT_THAT(what, HasSubstr("error"));
  }
}

TEST(ShaderOptimize, InvalidModuleComesBackUnchanged) {
  // An empty module, a full header followed by an instruction that claims 0xDEAD (57005) words
  // where one is present, and three words without the magic number.
  const std::vector<std::vector<uint32_t>> inputs = {
    {},
    {0x07230203u, 0x00010500u, 0, 10, 0, 0xDEADBEEFu},
    {1, 2, 3},
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.size());
    testing::internal::CaptureStderr();
    const std::vector<uint32_t> out = optimize_spirv(in);
    // The exact comparison also shows that the failure is reported once and that nothing else is
    // printed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SPIRV-Tools optimization failed!\n");
    EXPECT_EQ(out, in);
  }
}

class ShaderModuleTest : public InterceptVkFixture {};

// What the validator says of a module for Vulkan 1.2; empty when it accepts it.
std::string validation_errors(const std::vector<uint32_t>& words) {
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_2);
  std::string errors;
  tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t& at, const char* text) {
    errors += "word " + std::to_string(at.index) + ": " + text + "\n";
  });
  // A rejection without any message still has to give a non-empty string, since callers read empty
  // as accepted.
  if (!tools.Validate(words) && errors.empty()) errors = "rejected";
  return errors;
}

// Optimising a valid module again gives a module the validator and the driver
// both accept.
TEST_F(ShaderModuleTest, OptimisedValidModuleStaysValid) {
  for (auto [src, kind] : {std::pair{kVertex, shaderc_vertex_shader},
                           std::pair{kFragment, shaderc_fragment_shader}}) {
    SCOPED_TRACE(kind);
    for (bool optimize : {false, true}) {
      const std::vector<uint32_t> once = compile_glsl_to_spirv(src, kind, "s", optimize);
      // Checked first, so that an error found after the second optimisation can only come from
      // that optimisation.
      ASSERT_EQ(validation_errors(once), "");
      testing::internal::CaptureStderr();
      const std::vector<uint32_t> twice = optimize_spirv(once);
      // A failed optimisation prints a line and returns its input, which would still validate
      // here. The empty output is what proves the passes ran.
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(validation_errors(twice), "");
      VkShaderModule module = create_shader_module(device, twice);
      EXPECT_NE(module, VK_NULL_HANDLE);
      vkDestroyShaderModule(device, module, nullptr);
    }
  }
}

TEST_F(ShaderModuleTest, CompiledShadersMakeModules) {
  for (auto [src, kind] : {std::pair{kVertex, shaderc_vertex_shader},
                           std::pair{kFragment, shaderc_fragment_shader}}) {
    const std::vector<uint32_t> words = compile_glsl_to_spirv(src, kind, "s", true);
    VkShaderModule a = create_shader_module(device, words);
    // The pointer overload takes bytes, the vector overload works the size out itself; both have
    // to accept the same module.
    VkShaderModule b = create_shader_module(device, words.data(), words.size() * 4);
    EXPECT_NE(a, VK_NULL_HANDLE);
    EXPECT_NE(b, VK_NULL_HANDLE);
    vkDestroyShaderModule(device, a, nullptr);
    vkDestroyShaderModule(device, b, nullptr);
  }
}

// Refused modules are reported in the same form as a driver failure, and only the number tells
// them apart: -1000012000 here, against -1 for the host memory error in the last test.
const std::string kRefused =
    "Shader module creation failed: " + std::to_string(int(VK_ERROR_INVALID_SHADER_NV)) + "\n";

uint32_t byte_swapped(uint32_t w) { return __builtin_bswap32(w); }

// The word index of the first instruction with the given opcode, or 0.
size_t first_instruction(const std::vector<uint32_t>& words, uint32_t opcode) {
  // Steps from instruction to instruction by the length in the high half, and stops at a zero
  // length, which would never advance. Index 0 is free to mean "not found" because it always holds
  // the magic number.
  for (size_t i = 5; i < words.size() && (words[i] >> 16) != 0; i += words[i] >> 16)
    if ((words[i] & 0xFFFF) == opcode) return i;
  return 0;
}

// Only a valid module reaches the driver: anything else gives a null handle and
// the message, never a module the validation layer complains of.
TEST_F(ShaderModuleTest, OnlyValidModulesReachTheDriver) {
  const std::vector<uint32_t> good =
      compile_glsl_to_spirv(kVertex, shaderc_vertex_shader, "v", true);
  ASSERT_EQ(validation_errors(good), "");
  const uint32_t kOpMemoryModel = 14, kOpEntryPoint = 15, kOpReturn = 253;
  // With an index of 0 the entry point edit below would land in the header and test something
  // else.
  ASSERT_NE(first_instruction(good, kOpEntryPoint), 0u);

  // Each edit works on its own copy of the good module, so a case differs from it only by that
  // edit.
  auto changed = [&](auto edit) {
    std::vector<uint32_t> w = good;
    edit(w);
    return w;
  };
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    size_t size;  // bytes passed; the whole vector when 0
    bool valid;
  };
  // Word 3 of the header is the id bound, which every id must stay below, so good[3] + 5 cannot be
  // defined. The third word of OpEntryPoint is its function id. Setting the whole high half of
  // OpMemoryModel makes its length 65535 words. The unknown opcode keeps the length of 1 that
  // OpReturn has, so only the opcode is wrong.
  const std::vector<Case> cases = {
    {"valid module", good, 0, true},
    {"empty", {}, 0, false},
    {"size not a multiple of 4", good, good.size() * 4 - 1, false},
    {"shorter than the header", {0x07230203u, 0x00010500u, 0, 10}, 0, false},
    {"header only", {good.begin(), good.begin() + 5}, 0, false},
    {"wrong magic number", changed([](auto& w) { w[0] = 0x07230204u; }), 0, false},
    {"other byte order", changed([](auto& w) { for (uint32_t& x : w) x = byte_swapped(x); }),
     0, false},
    {"magic number byte-swapped alone",
     changed([](auto& w) { w[0] = byte_swapped(w[0]); }), 0, false},
    {"unknown SPIR-V version", changed([](auto& w) { w[1] = 0x00090000u; }), 0, false},
    {"id bound too small", changed([](auto& w) { w[3] = 2; }), 0, false},
    {"entry point names an undefined function",
     changed([&](auto& w) { w[first_instruction(good, kOpEntryPoint) + 2] = good[3] + 5; }),
     0, false},
    {"instruction runs past the end",
     changed([&](auto& w) { w[first_instruction(good, kOpMemoryModel)] |= 0xFFFFu << 16; }),
     0, false},
    {"unknown opcode", changed([&](auto& w) { w[first_instruction(good, kOpReturn)] = (1u << 16) | 0xFFF0u; }),
     0, false},
    {"no code at all", {}, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t size = c.size ? c.size : c.words.size() * 4;
    // Null is passed only for the case with no words but a size of 64; the "empty" case passes its
    // vector's own pointer with size 0.
    const uint32_t* code = c.words.empty() && c.size ? nullptr : c.words.data();
    testing::internal::CaptureStderr();
    VkShaderModule module = create_shader_module(device, code, size);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(module != VK_NULL_HANDLE, c.valid);
    EXPECT_EQ(printed, c.valid ? "" : kRefused);
    // The check on its own must agree with what create_shader_module did with the same bytes.
    EXPECT_EQ(vk_is_spirv(code, size), c.valid);
    // Vulkan ignores a null handle here, so refused cases need no branch.
    vkDestroyShaderModule(device, module, nullptr);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(create_shader_module(device, std::vector<uint32_t>{}), VK_NULL_HANDLE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kRefused);
}

// Any one word of a valid module changed, in a few ways each: the result is a null
// handle, or a module that the validation layer finds nothing wrong with.
TEST_F(ShaderModuleTest, CorruptedWordsGiveANullHandleOrAValidModule) {
  const std::vector<uint32_t> good =
      compile_glsl_to_spirv(kVertex, shaderc_vertex_shader, "v", true);
  expect_messages = true;  // counted per case below
  int refused = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    for (uint32_t edit : {0u, 1u, 2u}) {
      std::vector<uint32_t> w = good;
      // Edit 0 flips the lowest bit. Edit 1 flips the lowest bit of the high half, which in an
      // instruction's first word changes its length, for example from 4 to 5. Edit 2 reverses the
      // bytes.
      w[i] = edit == 0 ? w[i] ^ 0x1u : edit == 1 ? w[i] ^ 0x10000u : byte_swapped(w[i]);
      // Reversing the bytes leaves a word such as 0 as it was, and that module would be the good
      // one again.
      if (w[i] == good[i]) continue;
      // Messages left from an earlier case would otherwise be blamed on this one.
      messages.clear();
      testing::internal::CaptureStderr();
      VkShaderModule module = create_shader_module(device, w);
      // Ends the capture and drops the text, since many edits print a refusal; the next round can
      // only start a capture once this one has ended.
      testing::internal::GetCapturedStderr();
      if (module == VK_NULL_HANDLE) ++refused;
      EXPECT_TRUE(module == VK_NULL_HANDLE || messages.empty())
          << "word " << i << " edit " << edit << ": " << (messages.empty() ? "" : messages[0]);
      vkDestroyShaderModule(device, module, nullptr);
    }
  }
  // Without a single refusal the loop would say nothing about how corrupted modules are handled.
  EXPECT_GT(refused, 0);
}

TEST_F(ShaderModuleTest, DriverRefusalPrintsTheSignedResult) {
  // The module has to be valid, or it would be refused before the intercepted driver call and
  // print the other number.
  const std::vector<uint32_t> words =
      compile_glsl_to_spirv(kVertex, shaderc_vertex_shader, "v", true);
  intercept::fail = "vkCreateShaderModule";
  intercept::fail_result = VK_ERROR_OUT_OF_HOST_MEMORY;
  testing::internal::CaptureStderr();
  EXPECT_EQ(create_shader_module(device, words), VK_NULL_HANDLE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Shader module creation failed: -1\n");
}

}  // namespace
