//
// Run-time GLSL to SPIR-V compilation and SPIR-V optimisation for vkpane.
//

#include <FL/Fl_Vk_Utils.H>

#include <spirv-tools/libspirv.h>
#include <spirv-tools/optimizer.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

struct OptionsDeleter {
  void operator()(shaderc_compile_options* o) const { shaderc_compile_options_release(o); }
};
struct ResultDeleter {
  void operator()(shaderc_compilation_result* r) const { shaderc_result_release(r); }
};

// Creating the first compiler sets up the compiler library's process-wide
// state and releasing the last one tears it down, which costs far more than a
// compile: one compiler is kept for the life of the process.  Compiling on it
// from several threads at once is safe (it is only read).  It is never
// released: at exit that could run after the library's own statics are gone.
// The static keeps it reachable, so leak checkers do not count it.  One that
// could not be created is tried again at the next compile, so that a passing
// shortage does not fail every later one.
shaderc_compiler_t kept_compiler() {
  static std::mutex creating;
  static shaderc_compiler_t compiler = nullptr;
  std::lock_guard<std::mutex> lock(creating);
  if (!compiler) compiler = shaderc_compiler_initialize();
  return compiler;
}

// Why a compile failed when the compiler's result carries no text of its own.
std::string silent_failure_cause(shaderc_compilation_status status) {
  switch (status) {
  case shaderc_compilation_status_invalid_stage:
    return "no shader stage given: pass one, or put #pragma shader_stage(<stage>) in the source";
  case shaderc_compilation_status_compilation_error:
    return "the compiler reported an error without a message";
  case shaderc_compilation_status_internal_error: return "internal error of the compiler";
  case shaderc_compilation_status_null_result_object: return "the compiler gave no result";
  case shaderc_compilation_status_invalid_assembly: return "invalid SPIR-V assembly";
  case shaderc_compilation_status_validation_error: return "the SPIR-V did not validate";
  case shaderc_compilation_status_transformation_error:
    return "a transformation of the SPIR-V failed";
  case shaderc_compilation_status_configuration_error:
    return "the compile options do not fit together";
  default: return "the compiler failed with status " + std::to_string(int(status));
  }
}

// A failure the compiler gave no text for: the message names the shader and the cause.
std::runtime_error compilation_failure(const std::string& name, const std::string& cause) {
  return std::runtime_error("Shader compilation failed: " + name + ": " + cause);
}

} // namespace

std::vector<uint32_t> compile_glsl_to_spirv(const std::string& source,
                                            shaderc_shader_kind kind,
                                            const std::string& name, bool optimize) {
  const shaderc_compiler_t compiler = kept_compiler();
  if (!compiler)
    throw compilation_failure(name, "the shader compiler could not be created");
  // Options are cheap; fresh ones per call keep the calls independent.
  std::unique_ptr<shaderc_compile_options, OptionsDeleter> options(
      shaderc_compile_options_initialize());
  if (!options)
    throw compilation_failure(name, "the compile options could not be created");

  if (optimize)
    shaderc_compile_options_set_optimization_level(options.get(),
                                                   shaderc_optimization_level_performance);
  shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_vulkan,
                                         shaderc_env_version_vulkan_1_2);

  std::unique_ptr<shaderc_compilation_result, ResultDeleter> result(
      shaderc_compile_into_spv(compiler, source.data(), source.size(), kind, name.c_str(), "main",
                               options.get()));
  const shaderc_compilation_status status =
      result ? shaderc_result_get_compilation_status(result.get())
             : shaderc_compilation_status_null_result_object;
  if (status != shaderc_compilation_status_success) {
    const char* text = result ? shaderc_result_get_error_message(result.get()) : nullptr;
    if (text && *text) throw std::runtime_error(std::string("Shader compilation failed: ") + text);
    throw compilation_failure(name, silent_failure_cause(status));
  }

  const size_t length = shaderc_result_get_length(result.get()) / sizeof(uint32_t);
  std::vector<uint32_t> words(length);
  if (length) std::memcpy(words.data(), shaderc_result_get_bytes(result.get()),
                          length * sizeof(uint32_t));
  return optimize_spirv(words);
}

std::vector<uint32_t> optimize_spirv(const std::vector<uint32_t>& words) {
  // A fresh optimiser per call: its passes run once only, and a second run on the
  // same instance returns its input unoptimised.  Creating one costs microseconds;
  // the time goes into the passes themselves.
  spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_2);
  optimizer.RegisterPerformancePasses();

  spv_optimizer_options options = spvOptimizerOptionsCreate();
  std::vector<uint32_t> optimized;
  const bool ok = optimizer.Run(words.data(), words.size(), &optimized, options);
  spvOptimizerOptionsDestroy(options);

  if (!ok) {
    std::fprintf(stderr, "SPIRV-Tools optimization failed!\n");
    std::fflush(stderr);
    return words;
  }
  return optimized;
}
