// Off-screen capture against a plain memcpy of the same bytes; in-process GLSL
// compilation against a compiler this program keeps alive itself (the same
// options and passes after it, on a fresh optimiser or on one kept alive too)
// and against running the external compiler on the same shader; shader-module
// creation (validator, then driver) against the driver's call alone. The
// repetitions of all cases are interleaved; the last lines print the ratios of
// the best times.

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Vk_Utils.H>
#include <FL/Fl_Vk_Window.H>
#include <FL/Fl_Vk_Window_Driver.H>

#include "interleaved_runs.h"

#include <benchmark/benchmark.h>
#include <shaderc/shaderc.h>
#include <spirv-tools/libspirv.h>
#include <spirv-tools/optimizer.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

const int kSize = 4096;
const int kRepetitions = 5;

// A headless window whose frame is one cleared colour image, left for read-back.
class ClearWindow : public Fl_Vk_Window {
public:
  ClearWindow(int w, int h) : Fl_Vk_Window(w, h) {
    m_headless = true;
    mode(2);  // colour only
    m_clear_color[0] = 0.25f;
    m_clear_color[1] = 0.5f;
    m_clear_color[2] = 0.75f;
    m_clear_color[3] = 1.0f;
  }
  ~ClearWindow() override { shutdown_vulkan(); }

  VkDevice device() const { return m_vk_device; }

  void prepare_render_pass() override {
    VkAttachmentDescription color = {};
    color.format = m_format;
    color.samples = VK_SAMPLE_COUNT_1_BIT;
    color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    color.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    color.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    color.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    color.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    VkAttachmentReference ref = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &ref;
    VkSubpassDependency out = {};
    out.srcSubpass = 0;
    out.dstSubpass = VK_SUBPASS_EXTERNAL;
    out.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    out.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    out.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
    out.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    VkRenderPassCreateInfo rp = {};
    rp.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    rp.attachmentCount = 1;
    rp.pAttachments = &color;
    rp.subpassCount = 1;
    rp.pSubpasses = &subpass;
    rp.dependencyCount = 1;
    rp.pDependencies = &out;
    vkCreateRenderPass(m_vk_device, &rp, nullptr, &m_renderPass);
  }

  void draw() override {
    begin_render_pass();
    end_render_pass();
  }
};

ClearWindow* window() {
  static ClearWindow* win = [] {
    ClearWindow* w = new ClearWindow(kSize, kSize);
    w->render_offscreen();
    return w;
  }();
  return win;
}

void BM_Capture4096(benchmark::State& state) {
  ClearWindow* win = window();
  if (!win->pVkWindowDriver || !win->pVkWindowDriver->buffers_ready()) {
    state.SkipWithError("no off-screen image");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<Fl_RGB_Image> img(win->pVkWindowDriver->capture_vk_rectangle(0, 0, kSize, kSize));
    if (!img) {
      state.SkipWithError("capture failed");
      return;
    }
    benchmark::DoNotOptimize(img->data()[0][0]);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kSize) * kSize * 4);
}
BENCHMARK(BM_Capture4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

void BM_Memcpy4096(benchmark::State& state) {
  const size_t bytes = size_t(kSize) * kSize * 4;
  std::vector<unsigned char> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_Memcpy4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

// A typical fragment shader: a textured, tone-mapped image with a colour matrix.
const char* kFragment = R"(#version 450
layout(set = 0, binding = 0) uniform sampler2D image;
layout(set = 0, binding = 1) uniform Params {
  mat4 colorMatrix;
  vec4 gainOffset;
  float exposure;
  float gamma;
  int toneMap;
} params;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColor;

vec3 reinhard(vec3 c) { return c / (vec3(1.0) + c); }
vec3 aces(vec3 c) {
  const float a = 2.51, b = 0.03, d = 2.43, e = 0.59, f = 0.14;
  return clamp((c * (a * c + b)) / (c * (d * c + e) + f), 0.0, 1.0);
}

void main() {
  vec4 c = texture(image, uv);
  c = params.colorMatrix * c;
  c.rgb = c.rgb * params.gainOffset.x + params.gainOffset.y;
  c.rgb *= exp2(params.exposure);
  if (params.toneMap == 1) c.rgb = reinhard(c.rgb);
  else if (params.toneMap == 2) c.rgb = aces(c.rgb);
  vec3 g = vec3(1.0 / max(params.gamma, 0.01));
  c.rgb = pow(max(c.rgb, vec3(0.0)), g);
  for (int i = 0; i < 4; ++i) c.rgb = mix(c.rgb, c.bgr, 0.01 * float(i));
  outColor = c;
}
)";

// Both compile cases compile once untimed first: what is measured is a compile
// on a compiler that is already set up.
void BM_CompileInProcess(benchmark::State& state) {
  compile_glsl_to_spirv(kFragment, shaderc_fragment_shader, "view.frag", true);
  for (auto _ : state) {
    std::vector<uint32_t> words =
        compile_glsl_to_spirv(kFragment, shaderc_fragment_shader, "view.frag", true);
    benchmark::DoNotOptimize(words.data());
  }
}
BENCHMARK(BM_CompileInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

// The baselines for the library's compile: the compiler library used as it is
// meant to be, one compiler kept by this program for its whole run (its own
// copy of the library: the one inside vkpane is hidden), the same options,
// then the same optimiser passes.
struct OptionsDeleter {
  void operator()(shaderc_compile_options* o) const { shaderc_compile_options_release(o); }
};
struct ResultDeleter {
  void operator()(shaderc_compilation_result* r) const { shaderc_result_release(r); }
};

shaderc_compiler_t own_compiler() {
  static const shaderc_compiler_t compiler = shaderc_compiler_initialize();
  return compiler;
}

std::vector<uint32_t> compile_on_own_compiler(const std::string& source, shaderc_shader_kind kind,
                                              const std::string& name, bool optimize = true) {
  std::unique_ptr<shaderc_compile_options, OptionsDeleter> options(
      shaderc_compile_options_initialize());
  if (optimize)
    shaderc_compile_options_set_optimization_level(options.get(),
                                                   shaderc_optimization_level_performance);
  shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_vulkan,
                                         shaderc_env_version_vulkan_1_2);
  std::unique_ptr<shaderc_compilation_result, ResultDeleter> result(
      shaderc_compile_into_spv(own_compiler(), source.data(), source.size(), kind, name.c_str(),
                               "main", options.get()));
  if (shaderc_result_get_compilation_status(result.get()) != shaderc_compilation_status_success)
    return {};
  std::vector<uint32_t> words(shaderc_result_get_length(result.get()) / sizeof(uint32_t));
  std::memcpy(words.data(), shaderc_result_get_bytes(result.get()), words.size() * sizeof(uint32_t));
  return words;
}

std::vector<uint32_t> run_optimizer(const spvtools::Optimizer& optimizer,
                                    const std::vector<uint32_t>& words) {
  std::vector<uint32_t> optimized;
  if (words.empty() || !optimizer.Run(words.data(), words.size(), &optimized)) return {};
  return optimized;
}

// The same passes on a fresh optimiser, as the library runs them.
std::vector<uint32_t> optimize_on_fresh_optimizer(const std::vector<uint32_t>& words) {
  spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_2);
  optimizer.RegisterPerformancePasses();
  return run_optimizer(optimizer, words);
}

// An optimiser kept for the whole run. Its passes run on the first module only:
// later runs hand their input back, so this case is a floor, not the same work.
const spvtools::Optimizer& own_optimizer() {
  static const spvtools::Optimizer* optimizer = [] {
    auto* o = new spvtools::Optimizer(SPV_ENV_VULKAN_1_2);
    o->RegisterPerformancePasses();
    return o;
  }();
  return *optimizer;
}

// Both baselines compile once untimed first, as the library's case does.
template <class Optimize>
void compile_kept(benchmark::State& state, Optimize optimize) {
  optimize(compile_on_own_compiler(kFragment, shaderc_fragment_shader, "view.frag"));
  for (auto _ : state) {
    std::vector<uint32_t> words =
        optimize(compile_on_own_compiler(kFragment, shaderc_fragment_shader, "view.frag"));
    if (words.empty()) {
      state.SkipWithError("compilation failed");
      return;
    }
    benchmark::DoNotOptimize(words.data());
  }
}

void BM_CompileKeptCompiler(benchmark::State& state) {
  compile_kept(state, optimize_on_fresh_optimizer);
}
BENCHMARK(BM_CompileKeptCompiler)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

void BM_CompileKeptCompilerAndOptimizer(benchmark::State& state) {
  compile_kept(state, [](const std::vector<uint32_t>& w) { return run_optimizer(own_optimizer(), w); });
}
BENCHMARK(BM_CompileKeptCompilerAndOptimizer)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

// Whether the kept optimiser still optimises: its output against the library's
// on a module the compiler did not optimise.
const char* kept_optimizer_still_optimises() {
  run_optimizer(own_optimizer(), compile_on_own_compiler(kFragment, shaderc_fragment_shader, "view.frag"));
  const std::vector<uint32_t> plain =
      compile_on_own_compiler(kFragment, shaderc_fragment_shader, "view.frag", false);
  return run_optimizer(own_optimizer(), plain) == optimize_spirv(plain) ? "yes" : "no";
}

// A typical module: the fragment shader above, compiled.
const std::vector<uint32_t>& fragment_module() {
  static const std::vector<uint32_t> words =
      compile_glsl_to_spirv(kFragment, shaderc_fragment_shader, "view.frag", true);
  return words;
}

void BM_ShaderModuleValidated(benchmark::State& state) {
  ClearWindow* win = window();
  for (auto _ : state) {
    VkShaderModule module = create_shader_module(win->device(), fragment_module());
    if (!module) {
      state.SkipWithError("no module");
      return;
    }
    vkDestroyShaderModule(win->device(), module, nullptr);
  }
}
BENCHMARK(BM_ShaderModuleValidated)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(kRepetitions);

void BM_ShaderModuleDriver(benchmark::State& state) {
  ClearWindow* win = window();
  VkShaderModuleCreateInfo info = {};
  info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
  info.codeSize = fragment_module().size() * sizeof(uint32_t);
  info.pCode = fragment_module().data();
  for (auto _ : state) {
    VkShaderModule module = VK_NULL_HANDLE;
    if (vkCreateShaderModule(win->device(), &info, nullptr, &module) != VK_SUCCESS) {
      state.SkipWithError("no module");
      return;
    }
    vkDestroyShaderModule(win->device(), module, nullptr);
  }
}
BENCHMARK(BM_ShaderModuleDriver)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(kRepetitions);

struct ShaderFiles {
  std::string dir, source, output;
  ShaderFiles() {
    char pattern[] = "/tmp/bench_shader_XXXXXX";
    dir = mkdtemp(pattern) ? pattern : "/tmp";
    source = dir + "/view.frag";
    output = dir + "/view.spv";
    if (FILE* f = std::fopen(source.c_str(), "w")) {
      std::fputs(kFragment, f);
      std::fclose(f);
    }
  }
  ~ShaderFiles() {
    std::remove(source.c_str());
    std::remove(output.c_str());
    rmdir(dir.c_str());
  }
};

void BM_GlslcProgram(benchmark::State& state) {
  ShaderFiles files;
  const char* glslc = "glslc";
  std::vector<std::string> args = {glslc,       "-O", "--target-env=vulkan1.2",
                                   files.source, "-o", files.output};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, glslc, nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("glslc not found");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("glslc failed");
      return;
    }
  }
}
BENCHMARK(BM_GlslcProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::initialize_interleaved(argc, argv)) return 1;
  bench::BestOfRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  std::printf("ratio capture/memcpy: %s (goal <= 4)\n",
              reporter.ratio("BM_Capture4096", "BM_Memcpy4096").c_str());
  std::printf("ratio in-process/kept-compiler compile: %s (goal <= 1.2), "
              "in-process/glslc: %s (goal < 1)\n",
              reporter.ratio("BM_CompileInProcess", "BM_CompileKeptCompiler").c_str(),
              reporter.ratio("BM_CompileInProcess", "BM_GlslcProgram").c_str());
  // Only a kept optimiser that still optimises does the same work as a call.
  const bool same_work = std::strcmp(kept_optimizer_still_optimises(), "yes") == 0;
  std::printf("ratio in-process/kept-compiler-and-optimizer compile: %s (%s)\n",
              reporter.ratio("BM_CompileInProcess", "BM_CompileKeptCompilerAndOptimizer").c_str(),
              same_work ? "goal <= 1.1"
                        : "no goal: the kept optimiser skips its passes after its first module, so it does less work");
  std::printf("ratio validated/driver shader module: %s (validator and driver %.0f us, "
              "driver alone %.0f us)\n",
              reporter.ratio("BM_ShaderModuleValidated", "BM_ShaderModuleDriver").c_str(),
              reporter.best("BM_ShaderModuleValidated") * 1e6,
              reporter.best("BM_ShaderModuleDriver") * 1e6);
  delete window();
  return 0;
}
