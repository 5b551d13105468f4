//
// Run-time GLSL to SPIR-V compilation and SPIR-V optimisation for vkpane.
//

#include <FL/Fl_Vk_Utils.H>

#include <spirv-tools/libspirv.h>
#include <spirv-tools/optimizer.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

struct CompilerDeleter {
  void operator()(shaderc_compiler* c) const { shaderc_compiler_release(c); }
};
struct OptionsDeleter {
  void operator()(shaderc_compile_options* o) const { shaderc_compile_options_release(o); }
};
struct ResultDeleter {
  void operator()(shaderc_compilation_result* r) const { shaderc_result_release(r); }
};

} // namespace

std::vector<uint32_t> compile_glsl_to_spirv(const std::string& source,
                                            shaderc_shader_kind kind,
                                            const std::string& name, bool optimize) {
  std::unique_ptr<shaderc_compiler, CompilerDeleter> compiler(shaderc_compiler_initialize());
  std::unique_ptr<shaderc_compile_options, OptionsDeleter> options(
      shaderc_compile_options_initialize());

  if (optimize)
    shaderc_compile_options_set_optimization_level(options.get(),
                                                   shaderc_optimization_level_performance);
  shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_vulkan,
                                         shaderc_env_version_vulkan_1_2);

  std::unique_ptr<shaderc_compilation_result, ResultDeleter> result(
      shaderc_compile_into_spv(compiler.get(), source.data(), source.size(), kind,
                               name.c_str(), "main", options.get()));

  if (!result ||
      shaderc_result_get_compilation_status(result.get()) != shaderc_compilation_status_success) {
    const char* message = result ? shaderc_result_get_error_message(result.get()) : nullptr;
    throw std::runtime_error(std::string("Shader compilation failed: ") +
                             (message ? message : ""));
  }

  const size_t length = shaderc_result_get_length(result.get()) / sizeof(uint32_t);
  std::vector<uint32_t> words(length);
  if (length) std::memcpy(words.data(), shaderc_result_get_bytes(result.get()),
                          length * sizeof(uint32_t));
  return optimize_spirv(words);
}

std::vector<uint32_t> optimize_spirv(const std::vector<uint32_t>& words) {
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
