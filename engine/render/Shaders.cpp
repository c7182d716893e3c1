#include "engine/render/Shaders.h"

namespace engine {

namespace {

// Merged static buffers carry world positions and their colours per vertex (model identity, tint
// white); a renderer drawn alone has a white vertex colour and its model matrix and tint.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  vColor = aColor;
  gl_Position = uViewProjection * world;
}
)";

// One directional light plus ambient (a lamp's own glow, its emission, shows whatever the light),
// then linear fog by distance from the camera. Meshes given as
// data are drawn from both sides, so their back faces turn their normals round.
const char* const kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uTint;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFog;
uniform float uTwoSided;
uniform float uEmission;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (uTwoSided > 0.5 && !gl_FrontFacing) n = -n;
  vec4 texel = texture(uTexture, vUv);
  vec4 albedo = texel * vColor * uTint;
  float diffuse = max(dot(n, -uLightDirection), 0.0);
  vec3 lit = albedo.rgb * (uAmbient + uLightColor * diffuse);
  // A glowing texel shows its own colour; in a glowing renderer the texture's alpha marks them.
  float glow = uEmission * texel.a;
  lit = mix(lit, texel.rgb * vColor.rgb * uTint.rgb, glow);
  float alpha = mix(albedo.a, vColor.a * uTint.a, uEmission);
  float dist = length(vWorld - uCameraPosition);
  float fog = uFog.z * clamp((dist - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, fog), alpha);
}
)";

const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aPatch;
uniform mat4 uViewProjection;
out vec3 vPatch;
out vec3 vWorld;
void main() {
  vPatch = aPatch;
  vWorld = aPosition;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// A soft disc: full darkness in the middle of the patch, none at its rim; fades into the fog.
const char* const kShadowFragment = R"(
in vec3 vPatch;
in vec3 vWorld;
uniform vec3 uCameraPosition;
uniform vec3 uFog;
out vec4 fragColor;
void main() {
  float d = length(vPatch.xy);
  float fog = uFog.z * clamp((length(vWorld - uCameraPosition) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  float a = vPatch.z * (1.0 - smoothstep(0.3, 1.0, d)) * (1.0 - fog);
  fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// The sky behind everything: one triangle over the whole screen, each pixel's colour by how far
// above the horizon its view ray points (the horizon in the fog's colour, so that the fogged
// city's edge meets it).
const char* const kSkyVertex = R"(
layout(location = 0) in vec2 aPosition;
out vec2 vNdc;
void main() {
  vNdc = aPosition;
  gl_Position = vec4(aPosition, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uHorizon;
uniform vec3 uZenith;
out vec4 fragColor;
void main() {
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 ray = normalize(far.xyz / far.w - uCameraPosition);
  float up = clamp(ray.y / 0.45, 0.0, 1.0);
  fragColor = vec4(mix(uHorizon, uZenith, sqrt(up)), 1.0);
}
)";

const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = vColor * texture(uTexture, vUv);
}
)";

}  // namespace

const ShaderSource kLitShader = {"lit", kLitVertex, kLitFragment};
const ShaderSource kShadowShader = {"shadow", kShadowVertex, kShadowFragment};
const ShaderSource kUiShader = {"ui", kUiVertex, kUiFragment};
const ShaderSource kSkyShader = {"sky", kSkyVertex, kSkyFragment};

const std::vector<ShaderSource>& allShaders() {
  static const std::vector<ShaderSource> all = {kLitShader, kShadowShader, kUiShader, kSkyShader};
  return all;
}

}  // namespace engine
