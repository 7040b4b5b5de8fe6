#version 120
// Overlay sprites: positions arrive in normalised device coordinates through the
// fixed-function vertex attribute, texture coordinates through unit 0.
varying vec2 uv;

void main()
{
    uv = gl_MultiTexCoord0.xy;
    gl_FrontColor = gl_Color;
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
}
