// The stock bike's shared geometry in its build pose (feet; y up, the bike facing -z, +x the rider's right), which
// the models and collision shapes are fitted to. The game's own table holds the same values; the tests compare.
#pragma once

namespace bike_geometry {

constexpr float front_wheel_pos[3] = {0, 1.09f, 1.11f};
constexpr float front_wheel_radius = 0.833333f;  // the tyre tube's centre circle
constexpr float front_tube_radius = 0.333333f;
constexpr float rear_wheel_pos[3] = {0, 1.04f, 6.0f};
constexpr float rear_wheel_radius = 0.75f;
constexpr float rear_tube_radius = 0.333333f;
constexpr float frame_pos[3] = {0, 1.98f, 3.6f};
constexpr float fork_upper_pos[3] = {0, 2.9f, 2.16f};
constexpr float swingarm_pos[3] = {0, 1.34f, 4.99f};
constexpr float swingarm_pivot[3] = {0, 1.58f, 4.17f};
constexpr float fork_lower_pos[3] = {0, 1.77f, 1.59f};
constexpr float fork_leg_spacing = 0.833333f;
constexpr float rider_pos[3] = {0, 4.5f, 4.12f};

// Rider geometry: points on the rider body, the grips on the fork upper body, the pegs on the frame.
constexpr float head_point[3] = {0, 0.808383f, -0.943369f};
constexpr float shoulder_right[3] = {0.556f, 0.580375f, -0.654514f};
constexpr float hip_right[3] = {0.269f, -0.570887f, 0.670607f};
constexpr float grip_right[3] = {1.097f, 1.145f, 0.753f};
constexpr float peg_right[3] = {0.6f, -0.557f, 0.584f};
constexpr float upper_arm_length = 0.9f;
constexpr float forearm_length = 1.15f;
constexpr float thigh_length = 1.328f;
constexpr float shin_length = 1.701f;

// The rider model's rest pose: the nine bone centres, in bone order.
constexpr int BONE_COUNT = 9;
enum bone { LEFT_FOREARM, RIGHT_FOREARM, LEFT_UPPER_ARM, RIGHT_UPPER_ARM, LEFT_SHIN, RIGHT_SHIN, LEFT_THIGH,
            RIGHT_THIGH, TORSO };
constexpr float rest_pose[BONE_COUNT][3] = {
    {-1.456f, 0.875f, 0.01f}, {1.456f, 0.875f, 0.01f},   // elbows
    {-0.556f, 0.875f, 0.01f}, {0.556f, 0.875f, 0.01f},   // shoulders
    {-0.269f, -2.208f, 0.01f}, {0.269f, -2.208f, 0.01f}, // knees
    {-0.269f, -0.88f, 0.01f}, {0.269f, -0.88f, 0.01f},   // hips
    {0, -0.88f, 0.01f},                                  // pelvis
};

}  // namespace bike_geometry
