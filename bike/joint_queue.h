// Where a thread's contact joints and motors go: straight into contact_group, or, while a queue is open on the
// thread, into that queue, to be made later in the queue's order. The race's workers use queues so that the joints
// of riders worked on side by side enter the world in slot order, as they would on one thread.
#pragma once
#include <ode/ode.h>

#include <cstdint>

#include "platform/growable_array.h"

// One joint waiting to be made.
struct joint_request {
  int32_t motor;            // 0 a contact joint, 1 an angular motor about one axis
  dContact contact;         // a contact joint's surface and geometry
  dBodyID first, second;    // the bodies attached (second may be null)
  dJointFeedback* feedback; // a contact joint's feedback record, or null
  float axis[3];            // a motor's axis (world)
  float velocity;           // a motor's target velocity
  float max_torque;         // a motor's force limit
};

// Opens q (a growable_array of joint_request, empty or zeroed) on this thread; joint_queue_close ends it.
void joint_queue_open(growable_array* q);
void joint_queue_close();
// Makes every queued joint in order in contact_group and empties q.
void joint_queue_flush(growable_array* q);

// A contact joint between first and second (null: the static world), with an optional feedback record.
void bike_contact_joint(const dContact& c, dBodyID first, dBodyID second, dJointFeedback* feedback);
// An angular motor on body about axis (world) toward velocity, limited to max_torque.
void bike_motor_joint(dBodyID body, const float axis[3], float velocity, float max_torque);
