// The GLSL source texts of the seven programs. They read the fixed-function state (matrices, light 0, the front
// material, the light-model ambient, fog), so one GL set-up serves both drawing paths. Vertex inputs beyond
// position and normal come in texture channels: 0 texture coordinates, 1 tangent, 2 bone weights, 3 bone indices.
#include "graphics/shader_sources.h"

static_assert(MAX_BONE == 10, "the source texts define MAX_BONE as 10");

#define GLSL_HEADER "#define MAX_BONE 10\n"

#define GLSL_BONES                   \
  "uniform int nbones;\n"            \
  "uniform vec3 bone_c[MAX_BONE];\n" \
  "uniform vec3 bone_t[MAX_BONE];\n" \
  "uniform mat3 bone_r[MAX_BONE];\n"

// Skinned position and normal (and tangent): each of four influences moves the bind-pose point about its bone's
// centre; the weights are used as they come (model loading normalises them). Built with RIGID_ONLY defined, the
// stage is the rigid branch alone: a software renderer runs both branches of the test on nbones.
#define GLSL_SKIN_BEGIN                                         \
  "  vec3 p = vec3(0.0);\n"                                     \
  "  vec3 sn = vec3(0.0);\n"
#define GLSL_SKIN_INFLUENCE(I, TANGENT)                                         \
  "  {\n"                                                                       \
  "    float w = gl_MultiTexCoord2[" #I "];\n"                                  \
  "    int b = int(gl_MultiTexCoord3[" #I "]);\n"                               \
  "    p += w * (bone_r[b] * (gl_Vertex.xyz - bone_c[b]) + bone_t[b]);\n"      \
  "    sn += w * (bone_r[b] * gl_Normal);\n" TANGENT "  }\n"
#define GLSL_TANGENT_INFLUENCE "    st += w * (bone_r[b] * gl_MultiTexCoord1.xyz);\n"

#define GLSL_SKIN_STAGE(TANGENT_DECL, TANGENT_INFLUENCE, TANGENT_SKINNED, TANGENT_RIGID) \
  "#ifndef RIGID_ONLY\n"                                                                   \
  "  if (nbones > 0) {\n" GLSL_SKIN_BEGIN TANGENT_DECL                                    \
  GLSL_SKIN_INFLUENCE(0, TANGENT_INFLUENCE) GLSL_SKIN_INFLUENCE(1, TANGENT_INFLUENCE)     \
  GLSL_SKIN_INFLUENCE(2, TANGENT_INFLUENCE) GLSL_SKIN_INFLUENCE(3, TANGENT_INFLUENCE)     \
  "    viewer = (gl_ModelViewMatrix * vec4(p, 1.0)).xyz;\n"                               \
  "    normal = normalize(gl_NormalMatrix * sn);\n" TANGENT_SKINNED                       \
  "    gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 1.0);\n"                      \
  "  } else\n"                                                                            \
  "#endif\n"                                                                              \
  "  {\n"                                                                                 \
  "    vec4 e = gl_ModelViewMatrix * gl_Vertex;\n"                                        \
  "    viewer = e.xyz / e.w;\n"                                                           \
  "    normal = normalize(gl_NormalMatrix * gl_Normal);\n" TANGENT_RIGID                  \
  "    gl_Position = ftransform();\n"                                                     \
  "  }\n"

#define GLSL_SKIN_PLAIN GLSL_SKIN_STAGE("", "", "", "")
#define GLSL_SKIN_TANGENT                                         \
  GLSL_SKIN_STAGE("    vec3 st = vec3(0.0);\n", GLSL_TANGENT_INFLUENCE, \
                  "    tangent = normalize(gl_NormalMatrix * st);\n",   \
                  "    tangent = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);\n")

#define GLSL_LIT_VARYINGS \
  "varying vec3 normal;\n"  \
  "varying vec3 viewer;\n"  \
  "varying vec3 light;\n"   \
  "varying vec4 diffuse;\n" \
  "varying vec4 ambient;\n"

// The riders' and bikes' lit programs interpolate only what changes over a triangle (the software renderer's cost
// for a triangle grows with the values it interpolates): the light's direction and colours are the same at every
// vertex, so the pixels read them from GL's state themselves.
#define GLSL_NEAR_VARYINGS \
  "varying vec3 normal;\n" \
  "varying vec3 viewer;\n" \
  "varying vec2 uv;\n"

#define GLSL_ENV_VARYINGS \
  "varying vec3 normal;\n" \
  "varying vec3 viewer;\n"

// The lit programs' light terms, read from GL's state in the fragment program (the alpha comes from the material).
#define GLSL_LIGHT_TERMS                                                                      \
  "  vec3 light = normalize(gl_LightSource[0].position.xyz);\n"                               \
  "  vec3 diffuse = gl_FrontMaterial.diffuse.rgb * gl_LightSource[0].diffuse.rgb;\n"          \
  "  vec3 ambient = gl_FrontMaterial.ambient.rgb * gl_LightSource[0].ambient.rgb\n"           \
  "               + gl_LightModel.ambient.rgb * gl_FrontMaterial.ambient.rgb;\n"

// Diffuse and reflected-light factors from the eye-space normal n.
#define GLSL_NDL_RDL                                                      \
  "  float ndl = dot(n, light);\n"                                        \
  "  float rdl = max(dot(reflect(normalize(viewer), n), light), 0.0);\n"  \
  "  if (ndl < 0.0) {\n"                                                  \
  "    ndl = 0.0;\n"                                                      \
  "    rdl = 0.0;\n"                                                      \
  "  }\n"

// Exponential fog on c by fragment depth: 2^(-log2(e) * density * z) is e^(-density * z).
#define GLSL_FOG                                                                                 \
  "  float z = gl_FragCoord.z / gl_FragCoord.w;\n"                                               \
  "  float f = clamp(exp2(-1.4426950408889634 * gl_Fog.density * z), 0.0, 1.0);\n"               \
  "  c.rgb = gl_Fog.color.rgb * (1.0 - f) + c.rgb * f;\n"

// The eye-space normal from the normal map: the map's rgb taken into the tangent frame.
#define GLSL_NORMAL_MAP_FRAME                                                  \
  "  vec3 n = normalize(normal);\n"                                            \
  "  vec3 t = normalize(tangent - n * dot(n, tangent));\n"                     \
  "  vec3 b = cross(n, t);\n"                                                  \
  "  vec3 m = texture2D(nmap, uv).rgb * 2.0 - 1.0;\n"                         \
  "  n = normalize(t * m.x + b * m.y + n * m.z);\n"

// Diffuse, texture and the material's specular; the caller's n must be set.
#define GLSL_LIT_BODY(SPECULAR)                                      \
  GLSL_LIGHT_TERMS "  vec4 c = vec4(ambient, 1.0);\n" GLSL_NDL_RDL   \
  "  c.rgb += diffuse * ndl;\n"                                      \
  "  vec4 texel = texture2D(tex, uv);\n"                             \
  "  c *= texel;\n" SPECULAR GLSL_FOG                                \
  "  c.a = gl_FrontMaterial.diffuse.a * texel.a;\n"                  \
  "  gl_FragColor = c;\n"

#define GLSL_MATERIAL_SPECULAR \
  "  c.rgb += gl_FrontMaterial.specular.rgb * gl_LightSource[0].specular.rgb * pow(rdl, gl_FrontMaterial.shininess);\n"

#define GLSL_MAP_SPECULAR                                                         \
  "  vec4 s = texture2D(smap, uv);\n"                                            \
  "  float exponent = s.a * 128.0 + 0.125;\n"                                     \
  "  if (exponent >= 127.875) exponent = gl_FrontMaterial.shininess;\n"           \
  "  c.rgb += s.rgb * gl_LightSource[0].specular.rgb * pow(rdl, exponent);\n"

// The angular environment map: straight up at the centre, the horizon at radius 0.25, straight down at 0.5.
#define GLSL_ENV_LOOKUP                                                                  \
  "  vec3 v = normalize(envmat * reflect(viewer, n));\n"                                 \
  "  vec2 tc = 0.5 + normalize(vec2(v.x, v.z)) * acos(v.y) * 0.15915494309189535;\n"     \
  "  gl_FragColor = texture2D(tex, tc) * gl_Color;\n"

static const char lit_vertex[] = GLSL_HEADER GLSL_BONES GLSL_NEAR_VARYINGS
    "void main() {\n" GLSL_SKIN_PLAIN "  uv = gl_MultiTexCoord0.st;\n}\n";

static const char lit_fragment[] = GLSL_HEADER GLSL_NEAR_VARYINGS
    "uniform sampler2D tex;\n"
    "void main() {\n"
    "  vec3 n = normalize(normal);\n" GLSL_LIT_BODY(GLSL_MATERIAL_SPECULAR) "}\n";

static const char env_vertex[] = GLSL_HEADER GLSL_BONES GLSL_ENV_VARYINGS
    "void main() {\n" GLSL_SKIN_PLAIN
    "  gl_FrontColor = gl_Color;\n"
    "}\n";

static const char env_fragment[] = GLSL_HEADER GLSL_ENV_VARYINGS
    "uniform sampler2D tex;\n"
    "uniform mat3 envmat;\n"
    "void main() {\n"
    "  vec3 n = normalize(normal);\n" GLSL_ENV_LOOKUP "}\n";

static const char norm_lit_vertex[] = GLSL_HEADER GLSL_BONES GLSL_NEAR_VARYINGS
    "varying vec3 tangent;\n"
    "void main() {\n" GLSL_SKIN_TANGENT "  uv = gl_MultiTexCoord0.st;\n}\n";

static const char norm_lit_fragment[] = GLSL_HEADER GLSL_NEAR_VARYINGS
    "varying vec3 tangent;\n"
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "void main() {\n" GLSL_NORMAL_MAP_FRAME GLSL_LIT_BODY(GLSL_MATERIAL_SPECULAR) "}\n";

static const char norm_env_vertex[] = GLSL_HEADER GLSL_BONES GLSL_ENV_VARYINGS
    "varying vec3 tangent;\n"
    "varying vec2 uv;\n"
    "void main() {\n" GLSL_SKIN_TANGENT
    "  gl_FrontColor = gl_Color;\n"
    "  uv = gl_MultiTexCoord0.st;\n"
    "}\n";

static const char norm_env_fragment[] = GLSL_HEADER GLSL_ENV_VARYINGS
    "varying vec3 tangent;\n"
    "varying vec2 uv;\n"
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "uniform mat3 envmat;\n"
    "void main() {\n" GLSL_NORMAL_MAP_FRAME GLSL_ENV_LOOKUP "}\n";

static const char norm_spec_lit_fragment[] = GLSL_HEADER GLSL_NEAR_VARYINGS
    "varying vec3 tangent;\n"
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "uniform sampler2D smap;\n"
    "void main() {\n" GLSL_NORMAL_MAP_FRAME GLSL_LIT_BODY(GLSL_MAP_SPECULAR) "}\n";

// Writes one texel of a ground normal map: a detail normal turned to the screen direction of s and set into the
// frame of the base map's normal. Green carries the base map's light factor, not the normal's y.
static const char terrain_normals_vertex[] = GLSL_HEADER
    "varying vec2 base_coord;\n"
    "void main() {\n"
    "  vec4 q = gl_TextureMatrix[1] * gl_Vertex;\n"
    "  base_coord = q.xy / q.w;\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  gl_Position = ftransform();\n"
    "}\n";

static const char terrain_normals_fragment[] = GLSL_HEADER
    "varying vec2 base_coord;\n"
    "uniform sampler2D tex;\n"
    "uniform sampler2D base;\n"
    "void main() {\n"
    "  float s = gl_TexCoord[0].s;\n"
    "  vec2 a = normalize(vec2(dFdx(s), -dFdy(s)));\n"
    "  vec2 p = vec2(-a.y, a.x);\n"
    "  vec4 k = texture2D(tex, gl_TexCoord[0].st);\n"
    "  vec3 n = vec3(k.r, k.b, k.g) * 2.0 - 1.0;\n"
    "  n.x = -n.x;\n"
    "  vec2 h = vec2(n.x, n.z);\n"
    "  n.x = dot(h, a);\n"
    "  n.z = dot(h, p);\n"
    "  vec3 r1 = texture2D(base, base_coord).rgb;\n"
    "  float g0 = r1.g;\n"
    "  r1 = r1 * 2.0 - 1.0;\n"
    "  r1.y = sqrt(max(1.0 - r1.z * r1.z - r1.x * r1.x, 0.0));\n"
    "  vec3 r0 = vec3(1.0, 0.0, 0.0);\n"
    "  vec3 r2 = normalize(cross(r0, r1));\n"
    "  r0 = normalize(cross(r1, r2));\n"
    "  n = normalize(r0 * n.x + r1 * n.y + r2 * n.z);\n"
    "  if (n.x * n.x + n.z * n.z > (126.0 / 128.0) * (126.0 / 128.0)) {\n"
    "    n.y = 0.0;\n"
    "    n = normalize(n) * (126.0 / 128.0);\n"
    "  }\n"
    "  gl_FragColor = vec4((n.x + 1.0) * 0.5, g0, (n.z + 1.0) * 0.5, k.a);\n"
    "}\n";

// The ground: normals from the ground normal map (its green is a light factor), specular strength and exponent
// from the specular map; no skinning and no light-model ambient.
static const char terrain_vertex[] = GLSL_HEADER GLSL_LIT_VARYINGS
    "void main() {\n"
    "  vec4 e = gl_ModelViewMatrix * gl_Vertex;\n"
    "  viewer = e.xyz / e.w;\n"
    "  normal = normalize(gl_NormalMatrix * gl_Normal);\n"
    "  gl_Position = ftransform();\n"
    "  light = normalize(gl_LightSource[0].position.xyz);\n"
    "  diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;\n"
    "  ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient;\n"
    "  ambient.a = min(ambient.a, 1.0);\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "}\n";

static const char terrain_fragment[] = GLSL_HEADER GLSL_LIT_VARYINGS
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "uniform sampler2D smap;\n"
    "void main() {\n"
    "  vec4 q = texture2D(nmap, gl_TexCoord[0].st);\n"
    "  float len = q.g;\n"
    "  vec3 n = q.rgb * 2.0 - 1.0;\n"
    "  n.y = sqrt(max(1.0 - n.z * n.z - n.x * n.x, 0.0));\n"
    "  n = normalize(gl_NormalMatrix * n);\n" GLSL_NDL_RDL
    "  vec4 c = ambient;\n"
    "  c.rgb += diffuse.rgb * ndl * len;\n"
    "  c *= texture2D(tex, gl_TexCoord[0].st);\n"
    "  vec4 s = texture2D(smap, gl_TexCoord[0].st);\n"
    "  c.rgb += s.r * gl_LightSource[0].specular.rgb * pow(rdl, s.g * 128.0 + 0.125) * len;\n" GLSL_FOG
    "  gl_FragColor = c;\n"
    "}\n";

// Far detail levels: the lit programs' light worked out at the vertices (the facets are a few pixels across there)
// and the normal and specular maps left out; the texture is applied per pixel. The fog is folded into the vertex
// terms, so that the pixel's colour is scaled * texel + added: the lit colour with the fog's share taken out, and
// the specular highlight faded by the fog plus the fog's colour. The texture coordinates ride in their spare
// components (and the alpha comes from the material), since the renderer's cost for a triangle grows with the
// values it interpolates; the layered twin finds its layer in the first one (far_layered_s).
#define GLSL_FAR_VARYINGS    \
  "varying vec4 scaled;\n"   \
  "varying vec4 added;\n"

static const char far_lit_vertex[] = GLSL_HEADER GLSL_BONES GLSL_FAR_VARYINGS
    "void main() {\n"
    "  vec3 viewer;\n"
    "  vec3 normal;\n" GLSL_SKIN_PLAIN
    "  vec3 light = normalize(gl_LightSource[0].position.xyz);\n"
    "  vec4 diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;\n"
    "  vec4 ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient\n"
    "               + gl_LightModel.ambient * gl_FrontMaterial.ambient;\n"
    "  vec3 n = normal;\n" GLSL_NDL_RDL
    "  float f = clamp(exp2(-1.4426950408889634 * gl_Fog.density * -viewer.z), 0.0, 1.0);\n"
    "  vec3 shine = gl_FrontMaterial.specular.rgb * gl_LightSource[0].specular.rgb * pow(rdl, gl_FrontMaterial.shininess);\n"
    "  scaled = vec4((ambient.rgb + diffuse.rgb * ndl) * f, gl_MultiTexCoord0.s);\n"
    "  added = vec4(shine * f + gl_Fog.color.rgb * (1.0 - f), gl_MultiTexCoord0.t);\n"
    "}\n";

static const char far_lit_fragment[] = GLSL_HEADER GLSL_FAR_VARYINGS
    "uniform sampler2D tex;\n"
    "void main() {\n"
    "  vec4 texel = texture2D(tex, vec2(scaled.a, added.a));\n"
    "  gl_FragColor = vec4(scaled.rgb * texel.rgb + added.rgb, gl_FrontMaterial.diffuse.a * texel.a);\n"
    "}\n";

static_assert(FAR_LAYER_SPACING == 4.0f, "the layered fragment text unfolds the layer with a spacing of 4");

// The same for parts of many riders drawn together: the colour picture is a layer of an array texture, the layer
// folded into the first texture coordinate (constant over a triangle, so its pixels all find the same one).
static const char far_layers_fragment[] = "#extension GL_EXT_texture_array : enable\n" GLSL_HEADER GLSL_FAR_VARYINGS
    "uniform sampler2DArray tex;\n"
    "void main() {\n"
    "  float layer = floor(scaled.a * 0.25);\n"
    "  vec4 texel = texture2DArray(tex, vec3(scaled.a - 4.0 * layer - 1.0, added.a, layer));\n"
    "  gl_FragColor = vec4(scaled.rgb * texel.rgb + added.rgb, gl_FrontMaterial.diffuse.a * texel.a);\n"
    "}\n";

shader_source far_lit_source = {"far_lit", far_lit_vertex, far_lit_fragment};
shader_source far_layers_source = {"far_lit_layers", far_lit_vertex, far_layers_fragment};

shader_source shader_sources[SHADER_SLOT_COUNT] = {
    {nullptr, nullptr, nullptr},
    {"lit", lit_vertex, lit_fragment},
    {"env", env_vertex, env_fragment},
    {"norm_lit", norm_lit_vertex, norm_lit_fragment},
    {"norm_env", norm_env_vertex, norm_env_fragment},
    {"norm_spec_lit", norm_lit_vertex, norm_spec_lit_fragment},
    {"terrain_normals", terrain_normals_vertex, terrain_normals_fragment},
    {"terrain", terrain_vertex, terrain_fragment},
};
