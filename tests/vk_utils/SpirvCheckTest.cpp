// The validator behind vk_is_spirv (and so create_shader_module) keeps its context
// per thread: one for all the calls of a thread, never one per call, and a verdict
// that agrees with a fresh validator's on any number of threads.
//
// This executable carries the resource unit itself; the link wraps the validator's
// context creation and validation (-Wl,--wrap) so the test sees every context the
// unit creates and validates with.

#include "TestShaders.h"
#include "ThreadsTogether.h"

#include <FL/Fl_Vk_Utils.H>

#include <spirv-tools/libspirv.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

extern "C" {
spv_context __real_spvContextCreate(spv_target_env env);
spv_result_t __real_spvValidateBinary(const spv_const_context context, const uint32_t* words,
                                      const size_t num_words, spv_diagnostic* diagnostic);
}

namespace {

// Set while the test's own fresh validator runs, and during every validation
// (the validator makes contexts of its own inside): contexts made then are not
// the unit's.
thread_local bool reference = false;
thread_local bool validating = false;

std::atomic<int> contexts_created{0};
std::mutex used_mutex;
std::map<std::thread::id, std::set<const void*>> contexts_used;  // per validating thread
int validations = 0;

}  // namespace

extern "C" spv_context __wrap_spvContextCreate(spv_target_env env) {
  if (!reference && !validating) ++contexts_created;
  return __real_spvContextCreate(env);
}

extern "C" spv_result_t __wrap_spvValidateBinary(const spv_const_context context,
                                                 const uint32_t* words, const size_t num_words,
                                                 spv_diagnostic* diagnostic) {
  if (!reference) {
    std::lock_guard<std::mutex> lock(used_mutex);
    contexts_used[std::this_thread::get_id()].insert(context);
    ++validations;
  }
  validating = true;
  const spv_result_t result = __real_spvValidateBinary(context, words, num_words, diagnostic);
  validating = false;
  return result;
}

namespace {

const char* kCompute = R"(#version 450
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) buffer Data { float v[]; } data;
void main() { data.v[gl_GlobalInvocationID.x] *= 2.0; }
)";

// Valid modules and, from each, broken ones the cheap checks let through.
std::vector<std::vector<uint32_t>> modules() {
  std::vector<std::vector<uint32_t>> all;
  for (auto [src, kind] : {std::pair{kVertex, shaderc_vertex_shader},
                           std::pair{kCompute, shaderc_compute_shader}}) {
    const std::vector<uint32_t> good = compile_glsl_to_spirv(src, kind, "s", true);
    all.push_back(good);
    all.emplace_back(good.begin(), good.begin() + 5);  // header only
    std::vector<uint32_t> bound = good;
    bound[3] = 2;
    all.push_back(bound);
    std::vector<uint32_t> cut(good.begin(), good.end() - 1);
    all.push_back(cut);
  }
  return all;
}

// A fresh validator's verdict, with the byte order the driver needs.
bool fresh_verdict(const std::vector<uint32_t>& words) {
  reference = true;
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_2);
  const bool ok = words[0] == 0x07230203u && tools.Validate(words);
  reference = false;
  return ok;
}

// The modules with a fresh validator's verdicts; the counts start from here.
struct Table {
  std::vector<std::vector<uint32_t>> modules = ::modules();
  std::vector<bool> expected;

  Table() {
    for (const auto& m : modules) expected.push_back(fresh_verdict(m));
    contexts_created = 0;
    contexts_used.clear();
    validations = 0;
  }
  bool agrees(size_t i) const {
    return vk_is_spirv(modules[i].data(), modules[i].size() * sizeof(uint32_t)) == expected[i];
  }
};

TEST(KeptValidator, OneContextServesAllTheCallsOfAThread) {
  const Table table;
  const int kRounds = 3;
  for (int round = 0; round < kRounds; ++round)
    for (size_t i = 0; i < table.modules.size(); ++i) EXPECT_TRUE(table.agrees(i)) << i;

  EXPECT_EQ(contexts_created.load(), 1);
  EXPECT_EQ(validations, kRounds * int(table.modules.size()));
  ASSERT_EQ(contexts_used.size(), 1u);
  EXPECT_EQ(contexts_used.begin()->second.size(), 1u);
}

TEST(KeptValidator, ConcurrentCallsAgreeWithAFreshValidator) {
  const Table table;
  const int kThreads = 16, kRounds = 2;
  const size_t n = table.modules.size();
  EXPECT_EQ(failures_on_threads_started_together(kThreads, kRounds, n,
                                                 [&](size_t i) { return table.agrees(i); }),
            0);

  EXPECT_EQ(contexts_created.load(), kThreads);
  EXPECT_EQ(validations, kThreads * kRounds * int(n));
  EXPECT_EQ(contexts_used.size(), size_t(kThreads));
  for (const auto& [thread, used] : contexts_used) EXPECT_EQ(used.size(), 1u);
}

}  // namespace
