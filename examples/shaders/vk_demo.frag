#version 450
layout(push_constant) uniform Paint { vec4 color; } paint;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = paint.color;
}
