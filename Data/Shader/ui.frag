#version 120
// Overlay sprites: the texture's colour and alpha (alpha drives the blending) times the
// vertex colour (a sprite's fade), with a slow ember pulse and a faint band of heat
// shimmer sweeping across the screen.
uniform sampler2D texture;
uniform float iTime;
uniform vec2 iResolution;
varying vec2 uv;

void main()
{
    vec2 wobble = vec2(0.0, 0.002 * sin(uv.x * 40.0 + iTime * 6.0));
    vec4 colour = texture2D(texture, uv + wobble);

    float pulse = 0.88 + 0.12 * sin(iTime * 2.4);
    float screenX = gl_FragCoord.x / max(iResolution.x, 1.0);
    float band = exp(-pow((fract(screenX * 0.5 - iTime * 0.15) - 0.5) * 8.0, 2.0));
    vec3 glow = vec3(1.0, 0.55, 0.2) * band * 0.35;

    gl_FragColor = vec4(colour.rgb * pulse + glow * colour.a, colour.a) * gl_Color;
}
