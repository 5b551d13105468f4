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

const uint32_t kOpVariable = 59;
const uint32_t kStorageFunction = 7;

// Function-scope OpVariable instructions of a module.
int function_variables(const std::vector<uint32_t>& words) {
  int n = 0;
  for (size_t i = 5; i < words.size();) {
    const uint32_t count = words[i] >> 16, op = words[i] & 0xFFFF;
    if (count == 0) break;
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
    ASSERT_GE(words.size(), 5u);
    EXPECT_EQ(words[0], 0x07230203u);
    EXPECT_EQ(words[1], 0x00010500u);  // SPIR-V 1.5, the version of Vulkan 1.2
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
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_THAT(what, StartsWith("Shader compilation failed: "));
    EXPECT_THAT(what, HasSubstr("broken_shader.frag"));
    EXPECT_THAT(what, HasSubstr("error"));
  }
}

TEST(ShaderOptimize, InvalidModuleComesBackUnchanged) {
  const std::vector<std::vector<uint32_t>> inputs = {
    {},
    {0x07230203u, 0x00010500u, 0, 10, 0, 0xDEADBEEFu},
    {1, 2, 3},
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.size());
    testing::internal::CaptureStderr();
    const std::vector<uint32_t> out = optimize_spirv(in);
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
      ASSERT_EQ(validation_errors(once), "");
      testing::internal::CaptureStderr();
      const std::vector<uint32_t> twice = optimize_spirv(once);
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
    VkShaderModule b = create_shader_module(device, words.data(), words.size() * 4);
    EXPECT_NE(a, VK_NULL_HANDLE);
    EXPECT_NE(b, VK_NULL_HANDLE);
    vkDestroyShaderModule(device, a, nullptr);
    vkDestroyShaderModule(device, b, nullptr);
  }
}

// Code that cannot be SPIR-V never reaches the driver.
TEST_F(ShaderModuleTest, CodeThatIsNotSpirvGivesANullModule) {
  const std::vector<uint32_t> good =
      compile_glsl_to_spirv(kVertex, shaderc_vertex_shader, "v", true);
  std::vector<uint32_t> bad_magic = good;
  bad_magic[0] = 0x03022307u;  // byte-swapped
  const uint32_t header_only[4] = {0x07230203u, 0x00010500u, 0, 10};

  struct Case {
    const char* name;
    const uint32_t* code;
    size_t size;
  };
  const Case cases[] = {
    {"size not a multiple of 4", good.data(), good.size() * 4 - 1},
    {"shorter than the header", header_only, sizeof header_only},
    {"empty", good.data(), 0},
    {"no code", nullptr, 64},
    {"wrong magic number", bad_magic.data(), bad_magic.size() * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(create_shader_module(device, c.code, c.size), VK_NULL_HANDLE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Shader module creation failed: " + std::to_string(int(VK_ERROR_INVALID_SHADER_NV)) +
                  "\n");
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(create_shader_module(device, std::vector<uint32_t>{}), VK_NULL_HANDLE);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), StartsWith("Shader module creation failed: -"));
}

TEST_F(ShaderModuleTest, DriverRefusalPrintsTheSignedResult) {
  const std::vector<uint32_t> words =
      compile_glsl_to_spirv(kVertex, shaderc_vertex_shader, "v", true);
  intercept::fail = "vkCreateShaderModule";
  intercept::fail_result = VK_ERROR_OUT_OF_HOST_MEMORY;
  testing::internal::CaptureStderr();
  EXPECT_EQ(create_shader_module(device, words), VK_NULL_HANDLE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Shader module creation failed: -1\n");
}

}  // namespace
