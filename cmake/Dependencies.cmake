# Imported targets for what Debian 12 ships without CMake packages of its own.

find_package(nlohmann_json 3 REQUIRED)
find_package(Vulkan REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_package(X11 REQUIRED)
if(VKPANE_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# The toolkit: vkpane links the shared library, auxdesk the static one.
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_library(FLTK_SHARED_LIBRARY NAMES libfltk.so REQUIRED)
find_library(FLTK_STATIC_LIBRARY NAMES libfltk.a REQUIRED)

add_library(fltk_shared INTERFACE)
target_include_directories(fltk_shared SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
target_link_libraries(fltk_shared INTERFACE ${FLTK_SHARED_LIBRARY} X11::X11)

add_library(fltk_static INTERFACE)
target_include_directories(fltk_static SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
target_link_libraries(fltk_static INTERFACE ${FLTK_STATIC_LIBRARY}
  X11::Xrender X11::Xcursor X11::Xfixes X11::Xext X11::Xft X11::Xinerama X11::X11
  fontconfig Threads::Threads m ${CMAKE_DL_LIBS})

# Enum names for messages (vulkan-validationlayers-dev).
find_path(VK_ENUM_STRING_HELPER_DIR vulkan/vk_enum_string_helper.h REQUIRED)

# Compiler and optimiser, carried inside vkpane with their symbols hidden.
set(VKPANE_SHADER_COMPILER_LINK
  -Wl,--exclude-libs,ALL -Wl,--start-group -l:libshaderc_combined.a -l:libglslang.a
  -l:libMachineIndependent.a -l:libOSDependent.a -l:libGenericCodeGen.a -l:libOGLCompiler.a
  -l:libSPIRV.a -l:libSPIRV-Tools-opt.a -l:libSPIRV-Tools.a -Wl,--end-group Threads::Threads)

find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)
find_program(GLSLC_EXECUTABLE glslc)
