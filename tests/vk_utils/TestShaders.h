// GLSL sources the shader tests compile.
#pragma once

// A triangle from the vertex index alone: no vertex input.
inline const char* const kVertex = R"(#version 450
layout(location = 0) out vec3 color;
const vec2 pos[3] = vec2[](vec2(0.0, -0.5), vec2(0.5, 0.5), vec2(-0.5, 0.5));
void main() {
  gl_Position = vec4(pos[gl_VertexIndex], 0.0, 1.0);
  color = vec3(1.0, 0.0, 0.0);
}
)";
