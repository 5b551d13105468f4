/* Preloaded by scripts/test-sanitize.sh: opens the validation layer once with
 * RTLD_NODELETE, so that it stays mapped after the loader closes it and the
 * leak check at exit can still name it. RTLD_LOCAL keeps its exported entry
 * points from standing in for the loader's. */
#include <dlfcn.h>

__attribute__((constructor)) static void keep_validation_layer_loaded(void) {
  dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}
