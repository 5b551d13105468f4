// The compiler behind compile_glsl_to_spirv: one for the whole process, giving
// what a fresh compiler with the same options gives, on any number of threads;
// and the message of every failed compile, which always names its cause.
//
// This executable carries the compiler unit and the compiler libraries itself;
// the link wraps the library's compiler entry points (-Wl,--wrap) so the test
// sees every compiler the unit creates, releases and compiles on, and can make
// any of them fail.

#include "TestShaders.h"
#include "ThreadsTogether.h"

#include <FL/Fl_Vk_Utils.H>

#include <shaderc/shaderc.h>
#include <spirv-tools/libspirv.h>
#include <spirv-tools/optimizer.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern "C" {
shaderc_compiler_t __real_shaderc_compiler_initialize(void);
shaderc_compile_options_t __real_shaderc_compile_options_initialize(void);
shaderc_compilation_status __real_shaderc_result_get_compilation_status(
    const shaderc_compilation_result_t result);
const char* __real_shaderc_result_get_error_message(const shaderc_compilation_result_t result);
void __real_shaderc_compiler_release(shaderc_compiler_t compiler);
shaderc_compilation_result_t __real_shaderc_compile_into_spv(
    const shaderc_compiler_t compiler, const char* source_text, size_t source_text_size,
    shaderc_shader_kind shader_kind, const char* input_file_name, const char* entry_point_name,
    const shaderc_compile_options_t additional_options);
}

namespace {

std::atomic<int> compilers_created{0};
std::atomic<int> compilers_released{0};
std::mutex compilers_used_mutex;
std::set<const void*> compilers_used;

// Faults the wrappers inject while set.
struct Faults {
  bool no_compiler = false;
  bool no_options = false;
  bool no_result = false;
  bool silent = false;  // a failed result without text, of this status:
  shaderc_compilation_status status = shaderc_compilation_status_success;
} faults;

size_t distinct_compilers_used() {
  std::lock_guard<std::mutex> lock(compilers_used_mutex);
  return compilers_used.size();
}

}  // namespace

extern "C" shaderc_compiler_t __wrap_shaderc_compiler_initialize(void) {
  if (faults.no_compiler) return nullptr;
  ++compilers_created;
  return __real_shaderc_compiler_initialize();
}

extern "C" shaderc_compile_options_t __wrap_shaderc_compile_options_initialize(void) {
  return faults.no_options ? nullptr : __real_shaderc_compile_options_initialize();
}

extern "C" shaderc_compilation_status __wrap_shaderc_result_get_compilation_status(
    const shaderc_compilation_result_t result) {
  return faults.silent ? faults.status : __real_shaderc_result_get_compilation_status(result);
}

extern "C" const char* __wrap_shaderc_result_get_error_message(
    const shaderc_compilation_result_t result) {
  return faults.silent ? "" : __real_shaderc_result_get_error_message(result);
}

extern "C" void __wrap_shaderc_compiler_release(shaderc_compiler_t compiler) {
  ++compilers_released;
  __real_shaderc_compiler_release(compiler);
}

extern "C" shaderc_compilation_result_t __wrap_shaderc_compile_into_spv(
    const shaderc_compiler_t compiler, const char* source_text, size_t source_text_size,
    shaderc_shader_kind shader_kind, const char* input_file_name, const char* entry_point_name,
    const shaderc_compile_options_t additional_options) {
  {
    std::lock_guard<std::mutex> lock(compilers_used_mutex);
    compilers_used.insert(compiler);
  }
  if (faults.no_result) return nullptr;
  return __real_shaderc_compile_into_spv(compiler, source_text, source_text_size, shader_kind,
                                         input_file_name, entry_point_name, additional_options);
}

namespace {

const char* kFragment = R"(#version 450
layout(set = 0, binding = 0) uniform sampler2D image;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColor;
void main() {
  vec4 c = texture(image, uv);
  for (int i = 0; i < 4; ++i) c.rgb = mix(c.rgb, c.bgr, 0.01 * float(i));
  outColor = c;
}
)";

const char* kCompute = R"(#version 450
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) buffer Data { float v[]; } data;
void main() { data.v[gl_GlobalInvocationID.x] *= 2.0; }
)";

const char* kBroken = "#version 450\nvoid main() { float x = ; }\n";

struct Shader {
  const char* name;
  const char* source;
  shaderc_shader_kind kind;
  bool optimize;
};

const Shader kShaders[] = {
  {"tri.vert", kVertex, shaderc_vertex_shader, true},
  {"tri.vert", kVertex, shaderc_vertex_shader, false},
  {"view.frag", kFragment, shaderc_fragment_shader, true},
  {"view.frag", kFragment, shaderc_fragment_shader, false},
  {"scale.comp", kCompute, shaderc_compute_shader, true},
  {"broken.frag", kBroken, shaderc_fragment_shader, true},
};

// The code a compile gave, or the message it failed with.
struct Outcome {
  std::vector<uint32_t> words;
  std::string error;
  bool operator==(const Outcome& o) const { return words == o.words && error == o.error; }
};

Outcome compiled(const Shader& s) {
  Outcome out;
  try {
    out.words = compile_glsl_to_spirv(s.source, s.kind, s.name, s.optimize);
  } catch (const std::runtime_error& e) {
    out.error = e.what();
  }
  return out;
}

// A compiler of its own, created and released around this one compile (past
// the counting wrappers), with the options and passes the routine documents.
Outcome compiled_by_fresh_compiler(const Shader& s) {
  shaderc_compiler_t compiler = __real_shaderc_compiler_initialize();
  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  if (s.optimize)
    shaderc_compile_options_set_optimization_level(options, shaderc_optimization_level_performance);
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan,
                                         shaderc_env_version_vulkan_1_2);
  shaderc_compilation_result_t result = __real_shaderc_compile_into_spv(
      compiler, s.source, std::strlen(s.source), s.kind, s.name, "main", options);

  Outcome out;
  if (shaderc_result_get_compilation_status(result) == shaderc_compilation_status_success) {
    std::vector<uint32_t> words(shaderc_result_get_length(result) / sizeof(uint32_t));
    std::memcpy(words.data(), shaderc_result_get_bytes(result), words.size() * sizeof(uint32_t));
    spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_2);
    optimizer.RegisterPerformancePasses();
    EXPECT_TRUE(optimizer.Run(words.data(), words.size(), &out.words)) << s.name;
  } else {
    out.error = std::string("Shader compilation failed: ") + shaderc_result_get_error_message(result);
  }
  shaderc_result_release(result);
  shaderc_compile_options_release(options);
  __real_shaderc_compiler_release(compiler);
  return out;
}

std::string label(const Shader& s) { return std::string(s.name) + (s.optimize ? " -O" : ""); }

TEST(KeptCompiler, OneCompilerServesEveryCall) {
  for (int round = 0; round < 3; ++round)
    for (const Shader& s : kShaders) compiled(s);

  EXPECT_LE(compilers_created.load(), 1);
  EXPECT_EQ(compilers_released.load(), 0);
  EXPECT_EQ(distinct_compilers_used(), 1u);
}

// Kept across calls of other stages, options and failures, the compiler still
// gives byte for byte what a new one with the same options gives.
TEST(KeptCompiler, OutputMatchesAFreshCompiler) {
  std::vector<Outcome> kept;
  for (const Shader& s : kShaders) kept.push_back(compiled(s));
  for (size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(label(kShaders[i]));
    const Outcome fresh = compiled_by_fresh_compiler(kShaders[i]);
    EXPECT_TRUE(kept[i] == fresh);
    EXPECT_EQ(kept[i].error.empty(), kShaders[i].source != kBroken);
  }
}

// Many threads, started together in a process that has not compiled yet (each
// case runs in a process of its own), so they also race to set the compiler up.
TEST(KeptCompiler, ConcurrentCallsShareOneCompilerAndAgree) {
  std::vector<Outcome> expected;
  for (const Shader& s : kShaders) expected.push_back(compiled_by_fresh_compiler(s));

  EXPECT_EQ(failures_on_threads_started_together(
                16, 2, expected.size(), [&](size_t i) { return compiled(kShaders[i]) == expected[i]; }),
            0);
  EXPECT_EQ(compilers_created.load(), 1);
  EXPECT_EQ(compilers_released.load(), 0);
  EXPECT_EQ(distinct_compilers_used(), 1u);
}

// The message of a compile that failed, or "" when it did not throw.
std::string failure_of(const char* source, shaderc_shader_kind kind, const char* name) {
  try {
    compile_glsl_to_spirv(source, kind, name, true);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

const std::string kPrefix = "Shader compilation failed: ";

// Failures that come without a text of the compiler's own still say what went
// wrong and for which shader, after the usual prefix; no two causes read alike.
TEST(CompileFailure, EachSilentFailureNamesItsCause) {
  struct Case {
    const char* label;
    shaderc_shader_kind kind;
    void (*fault)();
    const char* cause;  // a part of the message that names it
  };
  const Case cases[] = {
    {"stage left to the source, which names none", shaderc_glsl_infer_from_source, [] {},
     "#pragma shader_stage"},
    {"no compile options", shaderc_vertex_shader, [] { faults.no_options = true; },
     "compile options could not be created"},
    {"no result", shaderc_vertex_shader, [] { faults.no_result = true; }, "no result"},
  };
  auto check = [](const std::string& what, const char* cause, std::set<std::string>& seen) {
    EXPECT_EQ(what.rfind(kPrefix + "named.vert: ", 0), 0u) << what;
    EXPECT_GT(what.size(), (kPrefix + "named.vert: ").size()) << what;
    EXPECT_NE(what.find(cause), std::string::npos) << what;
    EXPECT_TRUE(seen.insert(what).second) << "said twice: " << what;
  };
  std::set<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    faults = Faults();
    c.fault();
    const std::string what = failure_of(kVertex, c.kind, "named.vert");
    faults = Faults();
    check(what, c.cause, seen);
  }
  // Every failing status the compiler has, and one it may add, with an empty text.
  const std::pair<shaderc_compilation_status, const char*> statuses[] = {
    {shaderc_compilation_status_invalid_stage, "stage"},
    {shaderc_compilation_status_compilation_error, "error"},
    {shaderc_compilation_status_internal_error, "internal"},
    {shaderc_compilation_status_null_result_object, "result"},
    {shaderc_compilation_status_invalid_assembly, "assembly"},
    {shaderc_compilation_status_validation_error, "valid"},
    {shaderc_compilation_status_transformation_error, "transformation"},
    {shaderc_compilation_status_configuration_error, "options"},
    {shaderc_compilation_status(9), "status 9"},
  };
  seen.clear();
  for (auto [st, cause] : statuses) {
    SCOPED_TRACE(int(st));
    faults = Faults();
    faults.silent = true;
    faults.status = st;
    const std::string what = failure_of(kVertex, shaderc_vertex_shader, "named.vert");
    faults = Faults();
    check(what, cause, seen);
  }
}

// A compiler that cannot be created: a process of its own, since the one
// compiler is made at the first compile that can make it, and kept.
TEST(CompileFailure, NoCompilerNamesItsCause) {
  if (compilers_created.load() > 0) GTEST_SKIP() << "a compiler exists already";
  faults.no_compiler = true;
  const std::string what = failure_of(kVertex, shaderc_vertex_shader, "named.vert");
  faults = Faults();
  EXPECT_EQ(what, kPrefix + "named.vert: the shader compiler could not be created");
  // The failure is not kept: the next compile makes its compiler and succeeds.
  EXPECT_FALSE(compile_glsl_to_spirv(kVertex, shaderc_vertex_shader, "named.vert", false).empty());
  EXPECT_EQ(compilers_created.load(), 1);
}

// Why optimize_spirv builds an optimiser per call: one instance runs its passes
// on the first module only and hands later ones back as they came.
TEST(SpirvOptimizer, AnInstanceOptimisesOnlyItsFirstModule) {
  const Shader plain = {"view.frag", kFragment, shaderc_fragment_shader, false};
  shaderc_compiler_t compiler = __real_shaderc_compiler_initialize();
  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan,
                                         shaderc_env_version_vulkan_1_2);
  shaderc_compilation_result_t result = __real_shaderc_compile_into_spv(
      compiler, plain.source, std::strlen(plain.source), plain.kind, plain.name, "main", options);
  std::vector<uint32_t> words(shaderc_result_get_length(result) / sizeof(uint32_t));
  std::memcpy(words.data(), shaderc_result_get_bytes(result), words.size() * sizeof(uint32_t));
  shaderc_result_release(result);
  shaderc_compile_options_release(options);
  __real_shaderc_compiler_release(compiler);

  spvtools::Optimizer reused(SPV_ENV_VULKAN_1_2);
  reused.RegisterPerformancePasses();
  std::vector<uint32_t> first, second;
  ASSERT_TRUE(reused.Run(words.data(), words.size(), &first));
  ASSERT_TRUE(reused.Run(words.data(), words.size(), &second));
  EXPECT_NE(first, words);
  EXPECT_EQ(second, words);
  EXPECT_EQ(optimize_spirv(words), first);
  EXPECT_EQ(optimize_spirv(words), first);
}

}  // namespace
