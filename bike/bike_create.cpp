// Creating a bike record and tearing it down: the stock bike, shapes, models and textures, bodies, masses, joints.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/math_constants.h"
#include "base/message_line.h"
#include "base/xmalloc.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "graphics/companion_maps.h"
#include "graphics/skin_variants.h"
#include "graphics/texture_cache.h"
#include "graphics/texture_upload.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "platform/quav_log.h"

namespace {

// Builds a bike in a fixed order: the stock entry is copied into a zeroed record, shapes, models
// and textures load by the names in that copy, then bodies are created, posed, given masses and
// joined. The posing must come before create_joints, because the joint anchors and axes are
// written in the stock bike's build coordinates and bind to the bodies where they stand at that
// moment. Names that are refused or fail to load are replaced group by group with the stock ones.
// bike_free takes the record apart again.
constexpr int32_t PATH_POINT_BYTES = 20;

// An exact name wins. Otherwise the first table entry whose name holds the same class pattern is
// taken, and entry 0 when there is none, so the result is never null. An unknown "my125x" looks
// for "125"; an empty name looks for "250f".
const stock_bike* choose_stock_bike(const char* name) {
  if (const stock_bike* exact = stock_bike_find(name)) return exact;
  const char* pattern = std::strstr(name, "125") ? "125" : "250f";
  const stock_bike* chosen = &stock_bike_table[0];
  // The table ends at an entry with a null name.
  for (const stock_bike* b = stock_bike_table; b->name; ++b)
    if (std::strstr(b->name, pattern)) {
      chosen = b;
      break;
    }
  char text[128];
  // Each name is cut to 20 bytes, so the line needs at most 84 bytes with its end mark and fits
  // the buffer.
  std::snprintf(text, sizeof text, "bike info for '%.20s' not found using '%.20s' instead", name, chosen->name);
  show_message(text);
  return chosen;
}

// Texture names reach us from other players too: only data-folder names that cannot climb out of the folders.
const char* usable_texture_name(const char* name) {
  if (!name) return nullptr;
  if (name[0] == '@' && !std::strstr(name, "..")) return name;
  // A refused name counts as no name: load_texture then gives 0 and bike_create turns to the stock
  // texture.
  quav_log("Ignoring texture name '%.200s'\n", name);
  return nullptr;
}

// The id 0 stands for no texture, which is what bike_create tests before falling back.
texture_id load_texture(const char* name) { return name ? texture_load(name) : 0; }

// The texture and the six models that wear it load together, so a second call with the stock name
// overwrites them all and no part keeps a model chosen for another skin. b->stock must be filled
// first.
void load_skin_group(bike_record* b, const char* skin) {
  const stock_bike& s = b->stock;
  b->skin_texture = load_texture(skin);
  b->frame_model = skin_model_load(s.frame_model, skin, 1);
  b->side_plates_model = skin_model_load(s.side_plates_model, skin, 1);
  b->fork_upper_model = skin_model_load(s.fork_upper_model, skin, 1);
  b->front_plate_model = skin_model_load(s.front_plate_model, skin, 1);
  b->fork_lower_model = skin_model_load(s.fork_lower_model, skin, 1);
  b->swingarm_model = skin_model_load(s.swingarm_model, skin, 1);
}

void load_wheels_group(bike_record* b, const char* wheels) {
  b->wheels_texture = load_texture(wheels);
  b->front_wheel_model = skin_model_load(b->stock.front_wheel_model, wheels, 1);
  b->rear_wheel_model = skin_model_load(b->stock.rear_wheel_model, wheels, 1);
}

void load_gear_group(bike_record* b, const char* gear) {
  b->gear_texture = load_texture(gear);
  b->rider_plate_model = skin_model_load(b->stock.rider_plate_model, gear, 0);
  b->rider_body_model = skin_model_load(b->stock.rider_body_model, gear, 1);
  b->rider_body_fp_model = skin_model_load(b->stock.rider_body_fp_model, gear, 0);
}

void load_helmet_group(bike_record* b, const char* helmet) {
  b->helmet_texture = load_texture(helmet);
  b->head_model = skin_model_load(b->stock.head_model, helmet, 1);
}

// Reads "[key:r,g,b]" from the skin's information string into colour when all three numbers are there.
void plate_colour(const char* info, const char* key, uint8_t colour[3]) {
  // Without an information string, or without the key in it, colour keeps the default that the
  // caller put there.
  if (!info) return;
  const char* at = std::strstr(info, key);
  if (!at) return;
  float v[3];
  // Nothing is written until three numbers have been read, so a tag with only two leaves the
  // default whole.
  if (std::sscanf(at + std::strlen(key), "%f,%f,%f", &v[0], &v[1], &v[2]) != 3) return;
  for (int i = 0; i < 3; ++i) {
    // The "%f" format also accepts nan and inf. NaN becomes 0 and the rest is clamped before the
    // cast, since converting a float outside the range of uint8_t is undefined. The values 1,0.5,0
    // give 255,127,0.
    float c = std::isnan(v[i]) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, v[i]));
    colour[i] = static_cast<uint8_t>(c * 255.0f);
  }
}

// Both maps are asked for by the name in use, with a fallback: the variant name built from the
// stock and used names, or the plain stock name when either is null or no variant comes back.
void load_companion_maps(const char* used, const char* stock, texture_id* normal, texture_id* specular) {
  char* variant = used && stock ? skin_variant_name(stock, used, ".foo") : nullptr;
  const char* fallback = variant ? variant : stock;
  *normal = normal_map_load(used, fallback);
  *specular = specular_map_load(used, fallback);
  // The variant name is owned here and may go only after both loads; free accepts null.
  std::free(variant);
}

// Moves the mass's centre to the body origin, as the physics library requires of every body.
void set_centred_mass(dBodyID body, dMass* m) {
  // The translation carries the inertia tensor along, so the tensor ends up about the centre of
  // mass and not about an offset point.
  dMassTranslate(m, -m->c[0], -m->c[1], -m->c[2]);
  dBodySetMass(body, m);
}

void set_box_mass(dBodyID body, double total, const float sides[3]) {
  dMass m;
  dMassSetBoxTotal(&m, total, sides[0], sides[1], sides[2]);
  set_centred_mass(body, &m);
}

void set_sphere_mass(dBodyID body, double total, double radius) {
  dMass m;
  dMassSetSphereTotal(&m, total, radius);
  set_centred_mass(body, &m);
}

// Two parts of one mass each, at +-offset in x, added and then turned about the x axis by angle.
void set_pair_mass(dBodyID body, const dMass& part, double offset, double angle) {
  dMass left = part, right = part, total;
  dMassTranslate(&left, -offset, 0, 0);
  dMassTranslate(&right, offset, 0, 0);
  // dMassAdd accumulates into its first argument, so the sum has to start from zero.
  dMassSetZero(&total);
  dMassAdd(&total, &right);
  dMassAdd(&total, &left);
  dMatrix3 r;
  dRFromAxisAndAngle(r, 1, 0, 0, angle);
  // The turn comes after the addition so that the pair tilts as one piece; the offsets lie along x
  // and are not changed by it.
  dMassRotate(&total, r);
  set_centred_mass(body, &total);
}

// Called for the upper and the lower fork body alike, so each of them gets the whole fork_mass,
// half in each leg. The 2 lays the cylinder along y.
void set_fork_mass(bike_record* b, dBodyID body) {
  const stock_bike& s = b->stock;
  dMass leg;
  dMassSetCylinderTotal(&leg, s.fork_mass / 2.0, 2, s.fork_leg_spacing / 8.0, 2.0 / 3.0 * s.fork_length);
  double dy = double(s.fork_lower_pos[1]) - s.fork_upper_pos[1];
  double dz = double(s.fork_lower_pos[2]) - s.fork_upper_pos[2];
  // Turning y about x by this angle lays the cylinder along the line between the fork positions.
  // With the lower end 2 down and 1 toward -z, dz/dy is 0.5 and the angle 26.6 degrees; the signs
  // cancel because a leg has no top or bottom.
  set_pair_mass(body, leg, s.fork_leg_spacing / 2.0, std::atan(dz / dy));
}

void set_swingarm_mass(bike_record* b) {
  const stock_bike& s = b->stock;
  double dx = double(s.rear_wheel_pos[0]) - s.swingarm_pivot[0];
  double dy = double(s.rear_wheel_pos[1]) - s.swingarm_pivot[1];
  double dz = double(s.rear_wheel_pos[2]) - s.swingarm_pivot[2];
  double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  dMass arm;
  // The long side of the box lies along z, from the pivot to the rear axle.
  dMassSetBoxTotal(&arm, s.swingarm_mass, s.frame_box[0] / 4.0, s.frame_box[0] / 4.0, length);
  // A turn about x tips z toward -y, hence the minus sign. An axle 2 behind the pivot and 0.5
  // below gives dy/dz = -0.25 and a turn of +14 degrees, which points z down at the axle.
  set_pair_mass(b->swingarm_body, arm, s.frame_box[0] / 2.0, -std::atan(dy / dz));
}

void create_joints(bike_record* b) {
  const stock_bike& s = b->stock;
  dWorldID world = physics_world;
  const float* fu = s.fork_upper_pos;
  const float* fl = s.fork_lower_pos;
  // Points from the lower fork to the upper one and serves both the steering hinge and the slider.
  // The library normalises axes, so its length does not matter.
  const dReal steer_axis[3] = {dReal(fu[0]) - fl[0], dReal(fu[1]) - fl[1], dReal(fu[2]) - fl[2]};

  b->front_axle = dJointCreateHinge(world, nullptr);
  dJointAttach(b->front_axle, b->fork_lower_body, b->front_wheel_body);
  dJointSetHingeAnchor(b->front_axle, s.front_wheel_pos[0], s.front_wheel_pos[1], s.front_wheel_pos[2]);
  dJointSetHingeAxis(b->front_axle, 1, 0, 0);

  b->rear_axle = dJointCreateHinge(world, nullptr);
  dJointAttach(b->rear_axle, b->swingarm_body, b->rear_wheel_body);
  dJointSetHingeAnchor(b->rear_axle, s.rear_wheel_pos[0], s.rear_wheel_pos[1], s.rear_wheel_pos[2]);
  dJointSetHingeAxis(b->rear_axle, 1, 0, 0);

  b->steering_hinge = dJointCreateHinge(world, nullptr);
  dJointAttach(b->steering_hinge, b->fork_upper_body, b->frame_body);
  dJointSetHingeAnchor(b->steering_hinge, fu[0], fu[1], fu[2]);
  dJointSetHingeAxis(b->steering_hinge, steer_axis[0], steer_axis[1], steer_axis[2]);
  dJointSetHingeParam(b->steering_hinge, dParamLoStop, -PI / 4);
  dJointSetHingeParam(b->steering_hinge, dParamHiStop, PI / 4);

  b->fork_slider = dJointCreateSlider(world, nullptr);
  // With the upper fork as first body and the axis pointing up, compression makes the slider
  // position negative. fork_force relies on this sign, and the low stop is therefore -fork_travel.
  dJointAttach(b->fork_slider, b->fork_upper_body, b->fork_lower_body);
  dJointSetSliderAxis(b->fork_slider, steer_axis[0], steer_axis[1], steer_axis[2]);
  dJointSetSliderParam(b->fork_slider, dParamBounce, 0);
  dJointSetSliderParam(b->fork_slider, dParamLoStop, -s.fork_travel);
  // The top stop lies a hair beyond the build length (the swingarm's too). A joint resting exactly on its stop with no motion (a bike
  // in its build pose facing straight down -z, where every rotation is exact) is a degenerate case that the
  // physics library's solver fails on every tick, and the bike then falls through the ground.
  dJointSetSliderParam(b->fork_slider, dParamHiStop, FORK_TOP_STOP);

  b->swingarm_hinge = dJointCreateHinge(world, nullptr);
  // Compression turns this hinge to negative angles, as shock_force expects; swapping the bodies
  // would flip the sign.
  dJointAttach(b->swingarm_hinge, b->swingarm_body, b->frame_body);
  dJointSetHingeAnchor(b->swingarm_hinge, s.swingarm_pivot[0], s.swingarm_pivot[1], s.swingarm_pivot[2]);
  dJointSetHingeAxis(b->swingarm_hinge, 1, 0, 0);
  dJointSetHingeParam(b->swingarm_hinge, dParamBounce, 0);
  dJointSetHingeParam(b->swingarm_hinge, dParamLoStop, -s.swingarm_travel);
  dJointSetHingeParam(b->swingarm_hinge, dParamHiStop, SWINGARM_TOP_STOP);  // a hair beyond, as the fork's

  b->rider_joint = dJointCreateHinge2(world, nullptr);
  bike_rider_joint_attach(b);
  // Equal stops lock the turn about the first axis. What remains is the turn about the second axis
  // and the travel along the first, which rider_soft_attachment damps.
  dJointSetHinge2Param(b->rider_joint, dParamLoStop, 0);
  dJointSetHinge2Param(b->rider_joint, dParamHiStop, 0);

  // The library keeps these pointers and writes through them on each world step, so the record
  // must not move or be freed while its joints exist. cancel_joint_reactions reads the results.
  for (int32_t i = 0; i < BIKE_JOINT_COUNT; ++i) dJointSetFeedback(bike_joint(b, i), &b->joint_feedback[i]);
}

}  // namespace

// White ground and black digits are set first, and each tag then replaces only its own colour.
void bike_plate_colours(const char* info, uint8_t background[3], uint8_t foreground[3]) {
  background[0] = background[1] = background[2] = 255;
  foreground[0] = foreground[1] = foreground[2] = 0;
  plate_colour(info, "[numberbackground:", background);
  plate_colour(info, "[numberforeground:", foreground);
}

// A solid sphere for the hub and 16 small spheres in a ring in the y-z plane stand for the wheel,
// which spins about x. The mass is hub_mass plus rim_mass, and most of the spin inertia comes from
// the ring's distance.
void wheel_set_mass(dBodyID body, float wheel_radius, float tube_radius, float rim_mass, float hub_radius,
                    float hub_mass) {
  dMass total, part;
  dMassSetSphereTotal(&total, hub_mass, hub_radius);
  for (int k = 0; k < 16; ++k) {
    // Steps of 22.5 degrees: 16 of them close the circle evenly, which keeps the centre of mass at
    // the hub.
    double angle = k * (PI / 8);
    dMassSetSphereTotal(&part, rim_mass / 16.0, tube_radius);
    dMassTranslate(&part, 0, wheel_radius * std::cos(angle), wheel_radius * std::sin(angle));
    dMassAdd(&total, &part);
  }
  set_centred_mass(body, &total);
}

// Works from the frame's present pose, so it serves a new bike as well as one anywhere on the
// track. The rider body must already be at its rest point, because the joint takes the pose at
// this moment as its zero.
void bike_rider_joint_attach(bike_record* b) {
  const stock_bike& s = b->stock;
  // Attaching comes first: anchor and axes are stored relative to the attached bodies.
  dJointAttach(b->rider_joint, b->rider_body, b->frame_body);
  // The anchor lies 50 feet ahead of the bike at the rider's height, in the frame's coordinates.
  dVector3 anchor, axis1, axis2;
  // Subtracting frame_pos turns build coordinates into the frame's own: a rider at height 4 on a
  // frame at height 2 gives 2. Turning about so distant a point moves the rider almost straight up
  // or down, about 1.1 degrees for a foot.
  dBodyGetRelPointPos(b->frame_body, 0 - s.frame_pos[0], dReal(s.rider_pos[1]) - s.frame_pos[1],
                      -50.0 - s.frame_pos[2], anchor);
  dBodyVectorToWorld(b->frame_body, 0, 1, 1, axis1);
  dBodyVectorToWorld(b->frame_body, 1, 0, 0, axis2);
  dJointSetHinge2Anchor(b->rider_joint, anchor[0], anchor[1], anchor[2]);
  dJointSetHinge2Axes(b->rider_joint, axis1, axis2);
}

// The bike name, the number and the texture names may all be null: they lead to a stock bike, an
// empty plate and stock textures.
bike_record* bike_create(const char* name, int32_t slot, const char* number, const char* gear_texture,
                         const char* helmet_texture, const char* skin_texture, const char* wheels_texture) {
  const stock_bike* stock = choose_stock_bike(name ? name : "");
  bike_record* b = static_cast<bike_record*>(xmalloc(sizeof(bike_record)));
  std::memset(b, 0, sizeof *b);
  // The record holds its own copy, and s below refers to that copy and not to the table.
  b->stock = *stock;
  const stock_bike& s = b->stock;

  b->frame_shape = shape_instance(s.frame_shape);
  b->fork_upper_shape = shape_instance(s.fork_upper_shape);
  b->fork_lower_shape = shape_instance(s.fork_lower_shape);
  b->swingarm_shape = shape_instance(s.swingarm_shape);
  b->rider_shape = shape_instance(s.rider_shape);
  b->front_wheel_shape = shape_instance(s.front_wheel_shape);
  b->rear_wheel_shape = shape_instance(s.rear_wheel_shape);

  const char* skin = usable_texture_name(skin_texture);
  const char* wheels = usable_texture_name(wheels_texture);
  const char* gear = usable_texture_name(gear_texture);
  const char* helmet = usable_texture_name(helmet_texture);
  load_skin_group(b, skin);
  load_wheels_group(b, wheels);
  load_gear_group(b, gear);
  load_helmet_group(b, helmet);
  // The assignment inside the call matters: skin then names the texture really in use, and the
  // companion maps below follow it. The same holds for the other three groups.
  if (!b->skin_texture || !b->frame_model) load_skin_group(b, skin = s.bike_texture);
  if (!b->wheels_texture || !b->front_wheel_model || !b->rear_wheel_model)
    load_wheels_group(b, wheels = s.wheels_texture);
  if (!b->gear_texture || !b->rider_body_model) load_gear_group(b, gear = s.rider_body_texture);
  if (!b->helmet_texture || !b->head_model) load_helmet_group(b, helmet = s.head_texture);

  uint8_t background[3], foreground[3];
  // Read after the fallback, so the plate takes its colours from the skin that was finally loaded.
  bike_plate_colours(b->skin_texture ? texture_info(b->skin_texture) : nullptr, background, foreground);
  std::snprintf(b->number, sizeof b->number, "%.7s", number ? number : "");
  // This texture is made for this one bike, which is why bike_free deletes it and leaves the
  // others alone.
  b->plate_texture = texture_from_mask(b->number, PLATE_TEXTURE_SIDE, PLATE_TEXTURE_SIDE, background, foreground);

  load_companion_maps(skin, s.bike_texture, &b->skin_normal_map, &b->skin_specular_map);
  load_companion_maps(wheels, s.wheels_texture, &b->wheels_normal_map, &b->wheels_specular_map);
  load_companion_maps(gear, s.rider_body_texture, &b->gear_normal_map, &b->gear_specular_map);
  load_companion_maps(helmet, s.head_texture, &b->helmet_normal_map, &b->helmet_specular_map);

  b->engine_inertia = s.engine_inertia;

  // bike_body yields a reference to the record's field, so the assignment fills the record.
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) bike_body(b, i) = dBodyCreate(physics_world);
  // Finite rotation is the library's more exact update for fast spinning bodies, such as wheels.
  dBodySetFiniteRotationMode(b->front_wheel_body, 1);
  dBodySetFiniteRotationMode(b->rear_wheel_body, 1);
  bike_build_pose(b);

  // The rider's mass is split: two thirds ride on the frame and one third is the moving rider
  // body. A rider of 150 adds 100 here and 50 below.
  set_box_mass(b->frame_body, double(s.frame_mass) + 2.0 / 3.0 * s.rider_mass, s.frame_box);
  set_sphere_mass(b->rider_body, s.rider_mass / 3.0, 1.0);
  wheel_set_mass(b->front_wheel_body, s.front_wheel_radius, s.front_tube_radius, s.front_rim_mass,
                 s.front_hub_radius, s.front_hub_mass);
  wheel_set_mass(b->rear_wheel_body, s.rear_wheel_radius, s.rear_tube_radius, s.rear_rim_mass, s.rear_hub_radius,
                 s.rear_hub_mass);
  set_fork_mass(b, b->fork_upper_body);
  set_fork_mass(b, b->fork_lower_body);
  set_swingarm_mass(b);

  wheel_record* wheels_of[2] = {&b->front_wheel, &b->rear_wheel};
  for (int w = 0; w < 2; ++w) {
    wheel_record* wheel = wheels_of[w];
    wheel->body = w == 0 ? b->front_wheel_body : b->rear_wheel_body;
    wheel->axis[0] = 1, wheel->axis[1] = 0, wheel->axis[2] = 0;
    wheel->wheel_radius = w == 0 ? s.front_wheel_radius : s.rear_wheel_radius;
    wheel->tube_radius = w == 0 ? s.front_tube_radius : s.rear_tube_radius;
  }

  create_joints(b);

  b->gate_ticks = array_create(sizeof(int32_t));
  b->path_buffer[0] = array_create(PATH_POINT_BYTES);
  b->path_buffer[1] = array_create(PATH_POINT_BYTES);
  b->own_line = array_create(PATH_POINT_BYTES);

  bike_setup_defaults(b);

  // Summed from the bodies and not from the stock figures, so it counts what was really assigned,
  // both fork bodies included.
  double total = 0;
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    dMass m;
    dBodyGetMass(bike_body(b, i), &m);
    total += m.mass;
  }
  b->total_mass = static_cast<float>(total);

  bike_reset(b);
  // Set after bike_reset, so nothing the reset does to the record can change it.
  b->slot = slot;
  return b;
}

// Null is accepted. The joints go first, while their bodies and the feedback storage in the record
// still exist.
void bike_free(bike_record* b) {
  if (!b) return;
  for (int32_t i = 0; i < BIKE_JOINT_COUNT; ++i) dJointDestroy(bike_joint(b, i));
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) dBodyDestroy(bike_body(b, i));
  array_free(&b->gate_ticks);
  array_free(&b->path_buffer[0]);
  array_free(&b->path_buffer[1]);
  array_free(&b->own_line);
  if (b->plate_texture) {
    GLuint plate = b->plate_texture;
    glDeleteTextures(1, &plate);
    // Takes the plate out of the running total at four bytes a pixel; the side must stay the one
    // used at creation or the total drifts.
    texture_memory_bytes -= texture_upload_bytes(PLATE_TEXTURE_SIDE, PLATE_TEXTURE_SIDE, 4);
  }
  std::free(b->frame_shape);
  std::free(b->fork_upper_shape);
  std::free(b->fork_lower_shape);
  std::free(b->swingarm_shape);
  std::free(b->rider_shape);
  std::free(b->front_wheel_shape);
  std::free(b->rear_wheel_shape);
  std::free(b);
}
