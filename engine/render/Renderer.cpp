#include "engine/render/Renderer.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Errors.h"
#include "engine/input/Input.h"
#include "engine/render/DynamicBatch.h"
#include "engine/render/GlProgram.h"
#include "engine/render/PreparedFonts.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Shaders.h"
#include "engine/render/Textures.h"
#include "engine/render/UiGl.h"
#include "engine/render/UiPainter.h"
#include "engine/render/Window.h"
#include "engine/scene/BlobShadows.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Lighting.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/StaticBatch.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// The warm-up's share of each frame until it is done; one variant compiled can go past it.
constexpr double kWarmUpBudgetMs = 50;
// The opening frames' most (see RendererOptions::openOnBackdrop): a UI that draws with more
// textures than this opens anyway, the rest built at their first draw.
constexpr int kMostOpeningFrames = 8;
// The loading cover's colour: the splash's.
constexpr Color kCoverColor{0.961f, 0.773f, 0.094f, 1.f};

double millisSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A vertex array with its two buffers. Copies share the same GL names and there is no destructor,
// so the holder must call release(). That zeroes the names, so a second call on the same object
// does nothing.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;
  long long bytes = 0;  // vertices and indices handed to GL
  void release() {
    if (ebo) glDeleteBuffers(1, &ebo);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    *this = {};
  }
};

// Fills a vertex array's two buffers (bound to it, left bound): `vertices` and the 32-bit indices.
template <typename Vertex>
void fillBuffers(GLuint vao, GLuint vbo, GLuint ebo, const Vertex* vertices,
                 std::size_t vertexCount, const uint32_t* indices, std::size_t indexCount,
                 GLenum usage) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(Vertex)), vertices,
               usage);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(uint32_t)),
               indices, usage);
}

GpuMesh upload(const std::vector<BatchVertex>& vertices, const std::vector<uint32_t>& indices) {
  GpuMesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ebo);
  fillBuffers(m.vao, m.vbo, m.ebo, vertices.data(), vertices.size(), indices.data(), indices.size(),
              GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(BatchVertex));
  vertexAttribute(0, 3, GL_FLOAT, false, stride, offsetof(BatchVertex, position));
  vertexAttribute(1, 3, GL_FLOAT, false, stride, offsetof(BatchVertex, normal));
  vertexAttribute(2, 2, GL_FLOAT, false, stride, offsetof(BatchVertex, uv));
  vertexAttribute(3, 4, GL_UNSIGNED_BYTE, true, stride, offsetof(BatchVertex, color));
  glBindVertexArray(0);
  m.count = static_cast<GLsizei>(indices.size());
  m.bytes = static_cast<long long>(vertices.size() * sizeof(BatchVertex) +
                                   indices.size() * sizeof(uint32_t));
  return m;
}

GpuMesh uploadMesh(const MeshData& mesh) {
  std::vector<BatchVertex> v;
  v.reserve(mesh.vertices.size());
  for (auto& x : mesh.vertices) v.push_back({x.position, x.normal, x.uv, x.color});
  return upload(v, mesh.indices);
}

// Folds the three arrays byte by byte into one value, so that customMesh() notices edits without
// keeping a copy. The counts go in because the bytes alone do not show where an array ends:
// without indices, two vertices would otherwise hash like one vertex and one normal of the same
// values.
uint64_t meshDataHash(const MeshRenderer& r) {
  uint64_t h = 1469598103934665603ull;
  auto bytes = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  bytes(r.vertices.items().data(), r.vertices.items().size() * sizeof(glm::vec3));
  bytes(r.indices.items().data(), r.indices.items().size() * sizeof(int));
  bytes(r.normals.items().data(), r.normals.items().size() * sizeof(glm::vec3));
  const std::size_t counts[3] = {r.vertices.items().size(), r.indices.items().size(),
                                 r.normals.items().size()};
  bytes(counts, sizeof counts);
  return h;
}

glm::vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

struct Lit {
  GLuint program = 0;
  GLint model, viewProjection, normalMatrix, uvTransform, tint, texture, lightDirection, lightColor,
      ambient, cameraPosition, fogColor, fog, twoSided, emission;
};

struct Sky {
  GLuint program = 0;
  GLint inverseViewProjection, cameraPosition, horizon, zenith;
  GLuint vao = 0, vbo = 0;
};

struct Shadow {
  GLuint program = 0;
  GLint viewProjection, cameraPosition, fog;
  GLuint vao = 0, vbo = 0, ebo = 0;
};

struct ShadowVertex {
  glm::vec3 position;
  glm::vec3 patch;  // the patch's own coordinates (-1..1, -1..1) and its darkness
};

// What one walk of the scene found. The pointers are borrowed from the scene and used within one
// frame; a caster also appears in statics or dynamics.
struct Gathered {
  const Camera* camera = nullptr;
  const DirectionalLight* light = nullptr;
  const SceneLighting* lighting = nullptr;
  std::vector<const MeshRenderer*> statics, dynamics, casters;
};

// Walks depth first, parents before children. An inactive object hides its whole subtree, while a
// disabled component is skipped alone. The first light and the first lighting settings met are
// used. The camera is not looked for here: drawFrame() sets it.
void gather(const SceneObject& o, Gathered& g) {
  if (!o.activeSelf()) return;
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* r = dynamic_cast<const MeshRenderer*>(c.get())) {
      (r->isStatic ? g.statics : g.dynamics).push_back(r);
      if (r->castShadow) g.casters.push_back(r);
    } else if (auto* l = dynamic_cast<const DirectionalLight*>(c.get())) {
      if (!g.light) g.light = l;
    } else if (auto* s = dynamic_cast<const SceneLighting*>(c.get())) {
      if (!g.lighting) g.lighting = s;
    }
  }
  for (auto& child : o.children()) gather(*child, g);
}

}  // namespace

struct Renderer::Impl {
  Engine& engine;
  Window& window;
  RendererOptions options;
  ProgramCache programs;
  Lit lit;
  Shadow shadow;
  Sky sky;
  std::array<GpuMesh, 5> builtins;     // box, cylinder, plane, sphere, capsule
  std::array<GpuMesh, 5> lowBuiltins;  // the same at MeshDetail::low
  struct Custom {
    uint64_t hash = 0;
    GpuMesh gpu;
    // Kept after the upload because culling and shadows read its bounds.
    MeshData data;
    uint64_t seen = 0;
  };
  std::unordered_map<const MeshRenderer*, Custom> customs;
  // Models' meshes, one upload for every renderer drawing the same part (six taxis share a
  // wheel), kept while a renderer draws them; the model stays alive with its upload.
  struct ModelMesh {
    std::shared_ptr<const Model> keep;
    GpuMesh gpu;
    uint64_t seen = 0;
  };
  std::unordered_map<const MeshData*, ModelMesh> models;
  struct GpuBatch {
    BatchKey key;
    GpuMesh gpu;
  };
  std::vector<GpuBatch> batches;
  uint64_t staticSignature_ = 0;
  bool haveStatics = false;
  int staticObjects = 0;
  std::vector<Aabb> staticBounds;
  DynamicBatch dynamicBatch;  // this frame's moving renderers, merged (DynamicBatch.h)
  std::unordered_set<const MeshRenderer*> reportedBad;
  std::unique_ptr<TextureCache> textures;
  std::unique_ptr<ImFontAtlas> preparedAtlas;  // outlives the context that shares it
  ImGuiContext* imgui = nullptr;
  UiPainter painter;
  std::unique_ptr<UiGl> uiGl;
  RenderStats stats;
  bool overlay = false;
  Renderer::TopPainter topPainter;
  Clock::time_point lastFrame{};
  uint64_t frameCount = 0;
  bool sceneReady = false;  // the 3D programs are built
  long long shadowStreamBytes = 0;
  // The warm-up's draws still to do (see warmUp()); built at its first step.
  std::vector<std::function<void()>> warmUpDraws;
  std::size_t warmUpNext = 0;
  bool warmUpStarted = false;
  std::vector<std::string> warmUpPictures;  // under assets/, sorted
  bool loading = false;                     // the app's first scene is not built yet
  bool warmBefore = false;                  // warmed up before this frame's warm-up step
  bool covered = false;                     // the last frame drew the loading cover
  // The opening frames (RendererOptions::openOnBackdrop): the backdrop alone until the UI's
  // program and font are made and every texture its draw data uses has been drawn with once.
  bool opening = false;
  bool uiReady = false;                    // the UI's program, the ImGui context and its font
  std::unordered_set<GLuint> uiDrawnWith;  // textures the UI's program has drawn with
  // The warm-up's first frame, counted from 0: the second one, or the one after the first
  // frame drawn in full, which has enough to do with the UI's first draw.
  uint64_t warmUpFrom = 1;

  // Members are initialised in declaration order, so `options` is filled before `programs` reads
  // its folder; by then `o` has been moved from. The log callback holds a reference to the engine,
  // which must outlive the renderer.
  Impl(Engine& e, Window& w, RendererOptions o)
      : engine(e),
        window(w),
        options(std::move(o)),
        programs(options.programCache, [&e](const std::string& line) { e.logError(line); }) {}

  void logError(const std::string& line) const { engine.logError(line); }

  // The UI's program, the ImGui context and the font atlas's texture. Throws WindowError when the
  // program does not build.
  void prepareUi() {
    if (uiReady) return;
    uiGl = std::make_unique<UiGl>(programs);
    if (!uiGl->ok()) {
      const std::string why = uiGl->error();
      uiGl.reset();
      throw WindowError("[render] UI shader: " + why);
    }
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    if (options.fonts) {
      PreparedFonts::Fonts fonts = options.fonts->take();
      for (const std::string& line : fonts.errors) logError(line);
      preparedAtlas = std::move(fonts.atlas);
      painter = std::move(fonts.painter);
      options.fonts.reset();
    }
    imgui = ImGui::CreateContext(preparedAtlas.get());
    ImGui::SetCurrentContext(imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    const auto font =
        options.font.empty() ? options.assets / "fonts" / "DejaVuSans.ttf" : options.font;
    if (!preparedAtlas)
      painter.loadFonts(*io.Fonts, font, [this](const std::string& l) { logError(l); });
    uiGl->uploadFonts(*io.Fonts);
    if (previous) ImGui::SetCurrentContext(previous);
    uiReady = true;
  }

  // The 3D programs: built at the first frame that draws the scene, or when the app asks for them
  // behind its first frame. The splash draws none, and a software driver takes a good part of
  // the start to build them. Throws WindowError when they do not build.
  void prepareScene() {
    if (sceneReady) return;
    std::string error;
    lit.program = programs.program(kLitShader.vertex, kLitShader.fragment, error);
    if (!lit.program) throw WindowError("[render] lit shader: " + error);
    const GLuint p = lit.program;
    lit.model = glGetUniformLocation(p, "uModel");
    lit.viewProjection = glGetUniformLocation(p, "uViewProjection");
    lit.normalMatrix = glGetUniformLocation(p, "uNormalMatrix");
    lit.uvTransform = glGetUniformLocation(p, "uUvTransform");
    lit.tint = glGetUniformLocation(p, "uTint");
    lit.texture = glGetUniformLocation(p, "uTexture");
    lit.lightDirection = glGetUniformLocation(p, "uLightDirection");
    lit.lightColor = glGetUniformLocation(p, "uLightColor");
    lit.ambient = glGetUniformLocation(p, "uAmbient");
    lit.cameraPosition = glGetUniformLocation(p, "uCameraPosition");
    lit.fogColor = glGetUniformLocation(p, "uFogColor");
    lit.fog = glGetUniformLocation(p, "uFog");
    lit.twoSided = glGetUniformLocation(p, "uTwoSided");
    lit.emission = glGetUniformLocation(p, "uEmission");

    sky.program = programs.program(kSkyShader.vertex, kSkyShader.fragment, error);
    if (!sky.program) throw WindowError("[render] sky shader: " + error);
    sky.inverseViewProjection = glGetUniformLocation(sky.program, "uInverseViewProjection");
    sky.cameraPosition = glGetUniformLocation(sky.program, "uCameraPosition");
    sky.horizon = glGetUniformLocation(sky.program, "uHorizon");
    sky.zenith = glGetUniformLocation(sky.program, "uZenith");
    const float screen[6] = {-1.f, -1.f, 3.f, -1.f, -1.f, 3.f};
    glGenVertexArrays(1, &sky.vao);
    glGenBuffers(1, &sky.vbo);
    glBindVertexArray(sky.vao);
    glBindBuffer(GL_ARRAY_BUFFER, sky.vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof screen, screen, GL_STATIC_DRAW);
    vertexAttribute(0, 2, GL_FLOAT, false, 2 * sizeof(float), 0);
    glBindVertexArray(0);

    shadow.program = programs.program(kShadowShader.vertex, kShadowShader.fragment, error);
    if (!shadow.program) throw WindowError("[render] shadow shader: " + error);
    shadow.viewProjection = glGetUniformLocation(shadow.program, "uViewProjection");
    shadow.cameraPosition = glGetUniformLocation(shadow.program, "uCameraPosition");
    shadow.fog = glGetUniformLocation(shadow.program, "uFog");
    glGenVertexArrays(1, &shadow.vao);
    glGenBuffers(1, &shadow.vbo);
    glGenBuffers(1, &shadow.ebo);
    glBindVertexArray(shadow.vao);
    glBindBuffer(GL_ARRAY_BUFFER, shadow.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shadow.ebo);
    const auto stride = static_cast<GLsizei>(sizeof(ShadowVertex));
    vertexAttribute(0, 3, GL_FLOAT, false, stride, offsetof(ShadowVertex, position));
    vertexAttribute(1, 3, GL_FLOAT, false, stride, offsetof(ShadowVertex, patch));
    glBindVertexArray(0);
    sceneReady = true;
  }

  void releaseStatics() {
    for (auto& b : batches) b.gpu.release();
    batches.clear();
    staticBounds.clear();
    staticObjects = 0;
    haveStatics = false;
  }

  void reportBad(const MeshRenderer& r, const std::string& why) {
    // insert() tells whether the renderer is new to the set, so bad data does not log on each
    // frame. A different problem in the same renderer stays quiet until sceneReplaced() clears the
    // set.
    if (reportedBad.insert(&r).second)
      logError("[render] '" + r.object().path() + "': mesh data: " + why);
  }

  void rebuildStatics(const std::vector<const MeshRenderer*>& statics) {
    releaseStatics();
    auto built = buildStaticBatches(
        statics, &staticBounds,
        [&](const MeshRenderer& r, const std::string& why) { reportBad(r, why); });
    for (auto& b : built) {
      staticObjects += b.objects;
      batches.push_back({b.key, upload(b.vertices, b.indices)});
      // The driver has its own copy now: ours goes at once, not after every batch is made, so
      // a level's static geometry is never held twice over on our side as it is handed over.
      std::vector<BatchVertex>().swap(b.vertices);
      std::vector<uint32_t>().swap(b.indices);
    }
    haveStatics = true;
  }

  const Custom* customMesh(const MeshRenderer& r) {
    // Hashes the data at each call and rebuilds on a difference. Bad data is stored too, with an
    // empty GPU mesh, so that it is not rebuilt every frame; callers get null for it and for a
    // mesh without indices.
    const uint64_t h = meshDataHash(r);
    auto it = customs.find(&r);
    if (it != customs.end() && it->second.hash == h) {
      it->second.seen = frameCount;
      return it->second.gpu.count ? &it->second : nullptr;
    }
    Custom c;
    c.hash = h;
    c.seen = frameCount;
    if (auto why =
            buildCustomMesh(r.vertices.items(), r.indices.items(), r.normals.items(), c.data))
      reportBad(r, *why);
    else
      c.gpu = uploadMesh(c.data);
    // The old buffers must go before the entry is overwritten, as GpuMesh does not free itself.
    if (it != customs.end()) it->second.gpu.release();
    auto& slot = customs[&r] = std::move(c);
    return slot.gpu.count ? &slot : nullptr;
  }

  const GpuMesh* modelGpu(const MeshRenderer& r, const MeshData& mesh) {
    auto it = models.find(&mesh);
    if (it == models.end())
      it = models.emplace(&mesh, ModelMesh{r.modelData(), uploadMesh(mesh), 0}).first;
    it->second.seen = frameCount;
    return it->second.gpu.count ? &it->second.gpu : nullptr;
  }

  // What a dynamic renderer draws: its GPU mesh, the CPU one (bounds) and its sidedness; false
  // when it has nothing to draw.
  bool drawable(const MeshRenderer& r, const GpuMesh*& gpu, const MeshData*& mesh, bool& twoSided) {
    if (r.modelData()) {
      mesh = r.modelMesh();
      if (!mesh) {
        reportBad(r, "the model has no node '" + r.node + "'");
        return false;
      }
      gpu = modelGpu(r, *mesh);
      twoSided = r.modelTwoSided();
      return gpu != nullptr;
    }
    if (r.mesh == MeshKind::custom) {
      const Custom* c = customMesh(r);
      if (!c) return false;
      gpu = &c->gpu;
      mesh = &c->data;
      twoSided = true;
      return true;
    }
    gpu = &(r.detail == MeshDetail::low ? lowBuiltins : builtins)[static_cast<std::size_t>(r.mesh)];
    mesh = &r.builtin();
    twoSided = false;
    return true;
  }

  void sweepCustoms() {
    for (auto it = models.begin(); it != models.end();) {
      if (it->second.seen + 120 < frameCount) {
        it->second.gpu.release();
        it = models.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = customs.begin(); it != customs.end();) {
      if (it->second.seen + 2 < frameCount) {
        it->second.gpu.release();
        it = customs.erase(it);
      } else {
        ++it;
      }
    }
  }

  void bindTexture(const std::string& path) {
    // Unit 0 is the one the lit program's sampler is set to.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures->get(path).id);
  }

  void setSided(bool twoSided) {
    // The uniform goes to the program in use, so the lit one must be current. Each lit draw calls
    // this first, which is why drawShadows() can leave culling off.
    if (twoSided)
      glDisable(GL_CULL_FACE);
    else
      glEnable(GL_CULL_FACE);
    glUniform1f(lit.twoSided, twoSided ? 1.f : 0.f);
  }

  void drawBatches(bool transparent, RenderStats& s) {
    const glm::mat4 identity(1.f);
    const glm::mat3 identity3(1.f);
    glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(identity3));
    glUniform4f(lit.uvTransform, 1.f, 1.f, 0.f, 0.f);
    glUniform4f(lit.tint, 1.f, 1.f, 1.f, 1.f);
    glUniform1f(lit.emission, 0.f);
    for (auto& b : batches) {
      if (b.key.transparent != transparent || !b.gpu.count) continue;
      setSided(b.key.twoSided);
      glUniform1f(lit.emission, b.key.emission);
      bindTexture(b.key.texture);
      glBindVertexArray(b.gpu.vao);
      glDrawElements(GL_TRIANGLES, b.gpu.count, GL_UNSIGNED_INT, nullptr);
      ++s.sceneDrawCalls;
      s.triangles += b.gpu.count / 3;
    }
  }

  void drawDynamic(const MeshRenderer& r, const glm::mat4& world, const GpuMesh& gpu, bool twoSided,
                   RenderStats& s) {
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
    glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(world));
    glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4f(lit.uvTransform, r.textureScale.x, r.textureScale.y, r.textureOffset.x,
                r.textureOffset.y);
    glUniform4f(lit.tint, r.color.r, r.color.g, r.color.b, r.color.a);
    setSided(twoSided);
    glUniform1f(lit.emission, std::clamp(r.emission, 0.f, 1.f));
    bindTexture(r.texture);
    glBindVertexArray(gpu.vao);
    glDrawElements(GL_TRIANGLES, gpu.count, GL_UNSIGNED_INT, nullptr);
    ++s.sceneDrawCalls;
    ++s.dynamicDraws;
    s.triangles += gpu.count / 3;
  }

  // One merged group of moving renderers: world-space vertices with their materials baked in,
  // drawn as the static batches are.
  void drawMerged(const DynamicBatch::Group& group, RenderStats& s) {
    if (group.indices.empty()) return;
    const glm::mat4 identity(1.f);
    const glm::mat3 identity3(1.f);
    glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(identity3));
    glUniform4f(lit.uvTransform, 1.f, 1.f, 0.f, 0.f);
    glUniform4f(lit.tint, 1.f, 1.f, 1.f, 1.f);
    setSided(group.key.twoSided);
    glUniform1f(lit.emission, group.key.emission);
    bindTexture(group.key.texture);
    dynamicBatch.draw(group);
    ++s.sceneDrawCalls;
    ++s.dynamicDraws;
    s.triangles += static_cast<long long>(group.indices.size() / 3);
  }

  void drawShadows(const Gathered& g, float strength, const glm::mat4& vp, glm::vec3 eye,
                   glm::vec3 fog, RenderStats& s) {
    if (g.casters.empty() || strength <= 0.f) return;
    std::vector<ShadowCaster> casters;
    casters.reserve(g.casters.size());
    for (const MeshRenderer* r : g.casters) {
      const GpuMesh* gpu = nullptr;
      const MeshData* mesh = nullptr;
      bool twoSided = false;
      if (!drawable(*r, gpu, mesh, twoSided)) continue;
      casters.push_back({r->transform().worldMatrix(), mesh->boundsMin, mesh->boundsMax});
    }
    const auto blobs = placeBlobShadows(casters, staticBounds, strength);
    if (blobs.empty()) return;
    std::vector<ShadowVertex> v;
    std::vector<uint32_t> idx;
    const glm::vec2 patch[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const BlobShadow& b : blobs) {
      const auto base = static_cast<uint32_t>(v.size());
      for (int i = 0; i < 4; ++i) v.push_back({b.corners[i], glm::vec3(patch[i], b.alpha)});
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + i);
    }
    glUseProgram(shadow.program);
    glUniformMatrix4fv(shadow.viewProjection, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(shadow.cameraPosition, 1, glm::value_ptr(eye));
    glUniform3fv(shadow.fog, 1, glm::value_ptr(fog));
    fillBuffers(shadow.vao, shadow.vbo, shadow.ebo, v.data(), v.size(), idx.data(), idx.size(),
                GL_STREAM_DRAW);
    shadowStreamBytes =
        static_cast<long long>(v.size() * sizeof(ShadowVertex) + idx.size() * sizeof(uint32_t));
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -2.f);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_INT, nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    ++s.sceneDrawCalls;
    s.triangles += static_cast<long long>(idx.size() / 3);
    s.shadows = static_cast<int>(blobs.size());
  }

  // The sky over the cleared screen, before anything else and behind it (no depth written).
  void drawSky(const glm::mat4& vp, glm::vec3 eye, const SceneLighting& env, RenderStats& s) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky.program);
    const glm::mat4 inverse = glm::inverse(vp);
    glUniformMatrix4fv(sky.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(sky.cameraPosition, 1, glm::value_ptr(eye));
    glUniform3fv(sky.horizon, 1, glm::value_ptr(rgb(env.fogColor)));
    glUniform3fv(sky.zenith, 1, glm::value_ptr(rgb(env.skyColor)));
    glBindVertexArray(sky.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    ++s.sceneDrawCalls;
    s.triangles += 1;
  }

  // Static renderers: merged once, redone when anything about them changed.
  void mergeStatics(const Gathered& g) {
    const uint64_t sig = staticSignature(g.statics);
    if (!haveStatics || sig != staticSignature_) {
      rebuildStatics(g.statics);
      staticSignature_ = sig;
    }
  }

  void drawScene(const Gathered& g, glm::ivec2 fb, RenderStats& s) {
    prepareScene();
    const Camera& cam = *g.camera;
    const float aspect = static_cast<float>(fb.x) / static_cast<float>(std::max(fb.y, 1));
    const glm::mat4 vp = cam.projectionMatrix(aspect) * cam.viewMatrix();
    const Frustum view = Frustum::of(vp);
    const glm::vec3 eye = cam.transform().position();
    // Pixels on screen of one metre seen one metre away, straight ahead.
    const float pixelsPerMetre =
        static_cast<float>(fb.y) /
        (2.f * std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.f, 179.f)) * 0.5f));

    static const SceneLighting defaults;
    const SceneLighting& env = g.lighting ? *g.lighting : defaults;
    const glm::vec3 lightDir = g.light ? g.light->worldDirection() : glm::vec3(0, -1, 0);
    const glm::vec3 lightColor =
        g.light ? rgb(g.light->color) * g.light->intensity : glm::vec3(0.f);
    const glm::vec3 fog(env.fogStart, env.fogEnd, env.fog ? 1.f : 0.f);

    glDisable(GL_BLEND);
    if (env.sky) drawSky(vp, eye, env, s);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    glUseProgram(lit.program);
    glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform1i(lit.texture, 0);
    glUniform3fv(lit.lightDirection, 1, glm::value_ptr(lightDir));
    glUniform3fv(lit.lightColor, 1, glm::value_ptr(lightColor));
    glUniform3fv(lit.ambient, 1, glm::value_ptr(rgb(env.ambientColor)));
    glUniform3fv(lit.cameraPosition, 1, glm::value_ptr(eye));
    glUniform3fv(lit.fogColor, 1, glm::value_ptr(rgb(env.fogColor)));
    glUniform3fv(lit.fog, 1, glm::value_ptr(fog));

    mergeStatics(g);
    s.staticObjects = staticObjects;
    s.staticBatches = static_cast<int>(batches.size());
    drawBatches(false, s);

    // The others when their bounds are in view: merged by material into a few draws (the few big
    // meshes one draw each); the blended ones wait.
    struct Pending {
      const MeshRenderer* r;
      glm::mat4 world;
      const MeshData* mesh;
      bool twoSided;
      float distance;
    };
    std::vector<Pending> blended;
    dynamicBatch.begin();
    auto keyOf = [](const MeshRenderer& r, bool twoSided) {
      return BatchKey{r.texture, twoSided, r.color.a < 0.999f, std::clamp(r.emission, 0.f, 1.f)};
    };
    auto colorOf = [](const MeshRenderer& r) {
      return glm::vec4(r.color.r, r.color.g, r.color.b, r.color.a);
    };
    for (const MeshRenderer* r : g.dynamics) {
      const GpuMesh* gpu = nullptr;
      const MeshData* mesh = nullptr;
      bool twoSided = false;
      if (!drawable(*r, gpu, mesh, twoSided)) continue;
      const glm::mat4 world = r->transform().worldMatrix();
      const glm::vec3 centre(world * glm::vec4((mesh->boundsMin + mesh->boundsMax) * 0.5f, 1.f));
      const float scale =
          std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                    glm::length(glm::vec3(world[2]))});
      const float radius = glm::length(mesh->boundsMax - mesh->boundsMin) * 0.5f * scale;
      ++s.dynamicObjects;
      if (!view.sphereVisible(centre, radius) ||
          (r->hideBelowPixels > 0.f &&
           2.f * radius * pixelsPerMetre < r->hideBelowPixels * glm::distance(centre, eye))) {
        ++s.culled;
        continue;
      }
      if (r->color.a < 0.999f)
        blended.push_back({r, world, mesh, twoSided, glm::length(centre - eye)});
      else if (DynamicBatch::fits(*mesh))
        dynamicBatch.addOpaque(keyOf(*r, twoSided), *mesh, world, colorOf(*r), r->textureScale,
                               r->textureOffset);
      else
        drawDynamic(*r, world, *gpu, twoSided, s);
    }
    // Far ones first; neighbours in that order that share a material share a draw.
    std::sort(blended.begin(), blended.end(),
              [](auto& a, auto& b) { return a.distance > b.distance; });
    for (auto& p : blended)
      dynamicBatch.addInOrder(keyOf(*p.r, p.twoSided), *p.mesh, p.world, colorOf(*p.r),
                              p.r->textureScale, p.r->textureOffset);
    dynamicBatch.upload();
    for (const auto& group : dynamicBatch.opaque()) drawMerged(group, s);

    drawShadows(g, env.shadowStrength, vp, eye, fog, s);

    // Blended surfaces last, far ones first, without writing depth.
    glUseProgram(lit.program);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawBatches(true, s);
    for (const auto& group : dynamicBatch.ordered()) drawMerged(group, s);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  // The loading cover: the screen in the cover's colour with "Loading..." in its middle, drawn
  // with the font alone, so that it needs no program or driver variant the splash has not.
  void paintCover(ImDrawList& list, glm::vec2 screen) {
    const char* text = "Loading...";
    const float px = 30.f * std::max(1.f, screen.y / 720.f);
    ImFont* f = painter.font(px);
    if (!f) return;
    const ImVec2 size = f->CalcTextSizeA(px, 1e9f, 0.f, text);
    list.AddText(f, px, ImVec2((screen.x - size.x) / 2, (screen.y - size.y) / 2),
                 IM_COL32(26, 26, 26, 255), text);
  }

  void drawOverlay(ImDrawList& list, glm::vec2 screen) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "draw calls %d (scene %d, ui %d)\ntriangles %lld\nframe %.2f ms  cpu %.2f ms\n"
                  "static %d in %d batches, dynamic %d (%d culled) in %d draws, shadows %d",
                  stats.drawCalls, stats.sceneDrawCalls, stats.uiDrawCalls, stats.triangles,
                  stats.frameMs, stats.cpuMs, stats.staticObjects, stats.staticBatches,
                  stats.dynamicObjects, stats.culled, stats.dynamicDraws, stats.shadows);
    const float px = 16.f * std::max(1.f, screen.y / 1080.f);
    ImFont* f = painter.font(px);
    if (!f) return;
    const ImVec2 size = f->CalcTextSizeA(px, 1e9f, 0.f, text);
    list.AddRectFilled(ImVec2(6, 6), ImVec2(18 + size.x, 18 + size.y), IM_COL32(0, 0, 0, 160), 4.f);
    list.AddText(f, px, ImVec2(12, 12), IM_COL32(255, 255, 255, 255), text);
  }

  // Mesa's software rasteriser (and some phone drivers) compile a variant of a program for each
  // combination of blend and depth state, framebuffer and texture kind (mipmapped or not, sides
  // a power of two or not) at the first draw that uses it: 100-300 ms each, which would land in
  // the first frame that shows each combination, a level's first frame above all. So from the
  // second frame on (the splash is on screen by then) the renderer reads every picture under
  // assets/ and draws each combination it uses once, into a corner of the back buffer that the
  // frame's own clear wipes, a few each frame within `budgetMs`.
  void warmUp(double budgetMs) {
    const auto start = Clock::now();
    if (!warmUpStarted) {
      warmUpStarted = true;
      prepareScene();  // the app has them built behind the first frame; a bare renderer not
      std::error_code ec;
      for (auto it = std::filesystem::recursive_directory_iterator(options.assets, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".png")
          warmUpPictures.push_back(it->path().lexically_relative(options.assets).generic_string());
      std::sort(warmUpPictures.begin(), warmUpPictures.end());
      // Each picture is read by the first draw that needs it, not all in the first step: read
      // together they made one frame of a first start last a third of a second.
      const std::size_t kinds = warmUpPictures.size() + 1;
      for (bool blended : {false, true})
        for (bool twoSided : {false, true})
          for (std::size_t k = 0; k < kinds; ++k)
            warmUpDraws.push_back(
                [this, blended, twoSided, k] { warmUpLit(blended, twoSided, warmUpKind(k)); });
      warmUpDraws.push_back([this] { warmUpShadow(); });
      warmUpDraws.push_back([this] { warmUpSky(); });
      warmUpDraws.push_back([this, kinds] {
        std::vector<GLuint> all = {uiGl->fontTexture()};
        for (std::size_t k = 0; k < kinds; ++k) all.push_back(warmUpKind(k));
        uiGl->warmUp(all, window.drawableSize());
      });
    }
    while (warmUpNext < warmUpDraws.size() && millisSince(start) < budgetMs)
      warmUpDraws[warmUpNext++]();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
  }
  bool warmedUp() const { return warmUpStarted && warmUpNext == warmUpDraws.size(); }
  // The warm-up's texture kinds: the white one, then each picture under assets/.
  GLuint warmUpKind(std::size_t k) {
    return k == 0 ? textures->white().id : textures->get(warmUpPictures[k - 1]).id;
  }

  // A box across a corner of the back buffer, in the state drawScene() gives opaque or blended
  // surfaces.
  void warmUpLit(bool blended, bool twoSided, GLuint texture) {
    glViewport(0, 0, 8, 8);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    if (blended) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    glDepthMask(blended ? GL_FALSE : GL_TRUE);
    glUseProgram(lit.program);
    const glm::mat4 identity(1.f);
    glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(glm::mat3(1.f)));
    glUniform4f(lit.uvTransform, 1.f, 1.f, 0.f, 0.f);
    glUniform4f(lit.tint, 1.f, 1.f, 1.f, blended ? 0.5f : 1.f);
    glUniform1f(lit.emission, 0.f);
    glUniform1i(lit.texture, 0);
    glUniform1f(lit.emission, 0.f);
    setSided(twoSided);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GpuMesh& box = builtins[static_cast<std::size_t>(MeshKind::box)];
    glBindVertexArray(box.vao);
    glDrawElements(GL_TRIANGLES, box.count, GL_UNSIGNED_INT, nullptr);
  }

  // The sky in the state drawScene() draws it in: nothing blended, no offset (the shadow's
  // warm-up before it leaves both on, and a variant for that state is one the frames never use).
  void warmUpSky() {
    glViewport(0, 0, 8, 8);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    RenderStats unused;
    drawSky(glm::mat4(1.f), glm::vec3(0.f), SceneLighting{}, unused);
  }

  // One patch in the state drawShadows() uses.
  void warmUpShadow() {
    glViewport(0, 0, 8, 8);
    const ShadowVertex v[4] = {{{-1, -1, 0}, {-1, -1, 1}},
                               {{1, -1, 0}, {1, -1, 1}},
                               {{1, 1, 0}, {1, 1, 1}},
                               {{-1, 1, 0}, {-1, 1, 1}}};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    glUseProgram(shadow.program);
    const glm::mat4 identity(1.f);
    glUniformMatrix4fv(shadow.viewProjection, 1, GL_FALSE, glm::value_ptr(identity));
    glUniform3f(shadow.cameraPosition, 0.f, 0.f, 0.f);
    glUniform3f(shadow.fog, 0.f, 1.f, 0.f);
    fillBuffers(shadow.vao, shadow.vbo, shadow.ebo, v, std::size(v), idx, std::size(idx),
                GL_STREAM_DRAW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -2.f);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
  }

  // One whole frame into the back buffer. Returns what it cost.
  RenderStats drawFrame() {
    const auto start = Clock::now();
    ++frameCount;
    RenderStats s;
    const glm::ivec2 fb = window.drawableSize();
    Gathered g;
    for (const SceneObject* root : engine.roots()) gather(*root, g);
    // The camera the animators cull by: the first live one in scene order.
    g.camera = Camera::drawing(engine);

    covered = coversNow(g);
    glViewport(0, 0, fb.x, fb.y);
    glDisable(GL_SCISSOR_TEST);
    const Color bg = covered    ? kCoverColor
                     : g.camera ? g.camera->backgroundColor
                                : Color{0.f, 0.f, 0.f, 1.f};
    glClearColor(bg.r, bg.g, bg.b, 1.f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!covered && g.camera && fb.x > 0 && fb.y > 0) drawScene(g, fb, s);
    // Under the cover the scene's merged buffers are made, so that its first frame has them.
    if (covered && g.camera && warmUpStarted) mergeStatics(g);
    sweepCustoms();

    // The UI, on top of everything.
    prepareUi();
    const ImDrawData& ui = paintUi(fb, covered);
    s.uiDrawCalls = uiGl->draw(ui, fb);
    for (int i = 0; i < ui.CmdListsCount; ++i) s.triangles += ui.CmdLists[i]->IdxBuffer.Size / 3;
    s.drawCalls = s.sceneDrawCalls + s.uiDrawCalls;
    s.cpuMs = millisSince(start);
    return s;
  }

  // Whether this frame shows the loading cover in place of the scene and its UI.
  bool coversNow(const Gathered& g) const {
    return loading || (options.coverUntilWarm && g.camera && !warmBefore);
  }

  // The UI's draw data for a frame of this size: the loading cover's or the scene's UI, with the
  // top painter's and the overlay over it. Valid until the next call.
  const ImDrawData& paintUi(glm::ivec2 fb, bool cover) {
    ImGui::SetCurrentContext(imgui);
    ImGuiIO& io = ImGui::GetIO();
    const glm::vec2 screen(std::max(fb.x, 1), std::max(fb.y, 1));
    io.DisplaySize = ImVec2(screen.x, screen.y);
    io.DisplayFramebufferScale = ImVec2(1.f, 1.f);
    io.DeltaTime = 1.f / 60.f;
    ImGui::NewFrame();
    if (cover)
      paintCover(*ImGui::GetBackgroundDrawList(), screen);
    else
      painter.paint(engine, screen, *ImGui::GetBackgroundDrawList(), [&](const std::string& path) {
        return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(textures->get(path).id));
      });
    if (topPainter) topPainter(*ImGui::GetForegroundDrawList(), screen, painter);
    if (overlay) drawOverlay(*ImGui::GetForegroundDrawList(), screen);
    ImGui::Render();
    return *ImGui::GetDrawData();
  }

  // The backdrop frame (see RendererOptions::openOnBackdrop): the screen cleared in the colour
  // under everything this frame would show, and nothing drawn.
  RenderStats drawBackdrop() {
    const auto start = Clock::now();
    const glm::ivec2 fb = window.drawableSize();
    Gathered g;
    g.camera = Camera::drawing(engine);
    covered = coversNow(g);
    const glm::vec2 screen(std::max(fb.x, 1), std::max(fb.y, 1));
    std::optional<Color> ui;
    if (!covered) ui = painter.backdrop(engine, screen);
    const Color bg = covered    ? kCoverColor
                     : ui       ? *ui
                     : g.camera ? g.camera->backgroundColor
                                : Color{0.f, 0.f, 0.f, 1.f};
    glViewport(0, 0, fb.x, fb.y);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(bg.r, bg.g, bg.b, 1.f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RenderStats s;
    s.cpuMs = millisSince(start);
    return s;
  }

  // One opening frame's step, out of sight, before its backdrop is drawn: the UI's program and
  // font at the second frame, then one texture the UI's draw data uses and its program has not
  // drawn with yet. False once there is nothing left to build: this frame is drawn in full.
  bool openingStep() {
    if (frameCount == 1) return true;  // the first frame is the backdrop alone
    if (!uiReady) {
      prepareUi();
      return true;
    }
    if (static_cast<int>(frameCount) > kMostOpeningFrames) return false;
    const glm::ivec2 fb = window.drawableSize();
    Gathered g;
    g.camera = Camera::drawing(engine);
    const ImDrawData& ui = paintUi(fb, coversNow(g));
    for (int i = 0; i < ui.CmdListsCount; ++i)
      for (const ImDrawCmd& cmd : ui.CmdLists[i]->CmdBuffer) {
        const auto texture = static_cast<GLuint>(reinterpret_cast<uintptr_t>(cmd.TextureId));
        if (cmd.UserCallback || cmd.ElemCount == 0 || !uiDrawnWith.insert(texture).second) continue;
        uiGl->warmUp({texture}, fb);
        return true;
      }
    return false;
  }
};

Renderer::Renderer(Engine& engine, Window& window, RendererOptions options)
    : impl_(std::make_unique<Impl>(engine, window, std::move(options))) {
  Impl& m = *impl_;
  m.overlay = m.options.overlay;
  for (MeshKind k :
       {MeshKind::box, MeshKind::cylinder, MeshKind::plane, MeshKind::sphere, MeshKind::capsule}) {
    m.builtins[static_cast<std::size_t>(k)] = uploadMesh(builtinMesh(k));
    m.lowBuiltins[static_cast<std::size_t>(k)] = uploadMesh(builtinMesh(k, MeshDetail::low));
  }

  m.textures = std::make_unique<TextureCache>(
      m.options.assets, [&engine](const std::string& l) { engine.logError(l); });

  // Opening on the backdrop, the first frame needs none of the UI; without, it is all here.
  m.opening = m.options.openOnBackdrop;
  if (!m.opening) m.prepareUi();
  m.lastFrame = Clock::now();
}

Renderer::~Renderer() {
  Impl& m = *impl_;
  m.releaseStatics();
  for (auto& [r, c] : m.customs) c.gpu.release();
  for (auto& [mesh, mm] : m.models) mm.gpu.release();
  for (auto& b : m.builtins) b.release();
  for (auto& b : m.lowBuiltins) b.release();
  glDeleteBuffers(1, &m.shadow.ebo);
  glDeleteBuffers(1, &m.shadow.vbo);
  glDeleteVertexArrays(1, &m.shadow.vao);
  glDeleteProgram(m.shadow.program);
  glDeleteBuffers(1, &m.sky.vbo);
  glDeleteVertexArrays(1, &m.sky.vao);
  glDeleteProgram(m.sky.program);
  glDeleteProgram(m.lit.program);
  m.uiGl.reset();
  m.textures.reset();
  if (m.imgui) ImGui::DestroyContext(m.imgui);
}

void Renderer::input() {
  try {
    if (impl_->engine.input().keyPressed("F3")) impl_->overlay = !impl_->overlay;
  } catch (const MissingReference&) {
    // An engine made without input (a benchmark) has no keys to read.
  }
}

void Renderer::render() {
  Impl& m = *impl_;
  const auto now = Clock::now();
  const double frameMs = std::chrono::duration<double, std::milli>(now - m.lastFrame).count();
  m.lastFrame = now;
  // The splash's first frame goes out as it is (opening on the backdrop: the first frame in
  // full); the warm-up starts with the next.
  // A frame whose warm-up step finishes the warm-up is still covered: the scene's first frame
  // should not carry the last of it too.
  m.warmBefore = m.warmedUp();
  if (m.opening) {
    ++m.frameCount;
    if (m.openingStep()) {
      m.stats = m.drawBackdrop();
      m.stats.frameMs = frameMs;
      return;
    }
    // Every texture the UI draws with is built: this frame is the first in full.
    m.opening = false;
    --m.frameCount;
    m.warmUpFrom = m.frameCount + 1;
  }
  if (m.frameCount >= m.warmUpFrom && !m.warmedUp()) m.warmUp(kWarmUpBudgetMs);
  m.stats = m.drawFrame();
  m.stats.frameMs = frameMs;
}

void Renderer::sceneReplaced() {
  // The old scene's renderers are gone; their addresses may come back as new ones.
  impl_->releaseStatics();
  for (auto& [r, c] : impl_->customs) c.gpu.release();
  impl_->customs.clear();
  impl_->reportedBad.clear();
}

Pixels Renderer::capture() {
  // What the player sees: the backdrop alone while the frames open on it.
  if (impl_->opening)
    impl_->drawBackdrop();
  else
    impl_->drawFrame();
  Pixels p;
  const glm::ivec2 size = impl_->window.drawableSize();
  p.width = size.x;
  p.height = size.y;
  p.rgba = impl_->window.readPixels();
  return p;
}

bool Renderer::screenshot(const std::filesystem::path& file, std::string* error) {
  return writePng(file, capture(), error);
}

void Renderer::prepareScene() { impl_->prepareScene(); }
void Renderer::prepareUi() { impl_->prepareUi(); }

const RenderStats& Renderer::stats() const { return impl_->stats; }

RenderMemory Renderer::memory() const {
  const Impl& m = *impl_;
  RenderMemory out;
  for (auto& b : m.batches) out.staticBuffers += b.gpu.bytes;
  out.staticBatches = static_cast<int>(m.batches.size());
  for (auto& b : m.builtins) out.meshBuffers += b.bytes;
  for (auto& b : m.lowBuiltins) out.meshBuffers += b.bytes;
  for (auto& [r, c] : m.customs) {
    out.meshBuffers += c.gpu.bytes;
    out.cpuMeshes += static_cast<long long>(c.data.vertices.capacity() * sizeof(MeshVertex) +
                                            c.data.indices.capacity() * sizeof(uint32_t));
  }
  for (auto& [mesh, mm] : m.models) out.meshBuffers += mm.gpu.bytes;
  out.customMeshes = static_cast<int>(m.customs.size());
  out.streamBuffers =
      m.shadowStreamBytes + (m.uiGl ? m.uiGl->streamBytes() : 0) + m.dynamicBatch.streamBytes();
  out.textures = m.textures->bytes();
  out.textureCount = m.textures->count();
  if (!m.uiGl) return out;  // the UI is not made yet (the first frame opens on the backdrop)
  out.fontAtlas = m.uiGl->fontBytes();
  out.atlasSize = m.uiGl->atlasSize();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(m.imgui);
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const long long pixels = static_cast<long long>(atlas.TexWidth) * atlas.TexHeight;
  if (atlas.TexPixelsAlpha8) out.cpuFontAtlas += pixels;
  if (atlas.TexPixelsRGBA32) out.cpuFontAtlas += 4 * pixels;
  for (const ImFontConfig& c : atlas.ConfigData)
    if (c.FontData && c.FontDataOwnedByAtlas) out.cpuFontAtlas += c.FontDataSize;
  ImGui::SetCurrentContext(previous);
  return out;
}
bool Renderer::overlay() const { return impl_->overlay; }
bool Renderer::warmedUp() const { return impl_->warmedUp(); }
void Renderer::setLoading(bool loading) { impl_->loading = loading; }
bool Renderer::covering() const { return impl_->covered; }
bool Renderer::opening() const { return impl_->opening; }
void Renderer::setOverlay(bool on) { impl_->overlay = on; }
void Renderer::setTopPainter(TopPainter painter) { impl_->topPainter = std::move(painter); }

}  // namespace engine
