// Contact joints and motors made at once, or queued on the thread for making later in order.
#include "bike/joint_queue.h"

#include "base/array.h"
#include "physics/physics_world.h"

namespace {

// Each request for a joint checks this pointer: when null, the joint is made at once, otherwise a
// joint_request is appended and joint_queue_flush later makes it through the same two helpers.
// Being per thread, an open queue leaves other threads' joints alone. The queue stays the caller's
// and must outlive its time open here.
thread_local growable_array* open_queue = nullptr;

void make_contact(const dContact& c, dBodyID first, dBodyID second, dJointFeedback* feedback) {
  dJointID j = dJointCreateContact(physics_world, contact_group, &c);
  dJointAttach(j, first, second);
  if (feedback) dJointSetFeedback(j, feedback);
}

void make_motor(dBodyID body, const float axis[3], float velocity, float max_torque) {
  dJointID j = dJointCreateAMotor(physics_world, contact_group);
  dJointAttach(j, body, nullptr);
  dJointSetAMotorNumAxes(j, 1);
  // The 0 before the axis means it is given in the world frame, not a body's.
  dJointSetAMotorAxis(j, 0, 0, axis[0], axis[1], axis[2]);
  dJointSetAMotorParam(j, dParamVel, velocity);
  dJointSetAMotorParam(j, dParamFMax, max_torque);
}

}  // namespace

void joint_queue_open(growable_array* q) {
  if (q->element_size == 0) *q = array_create(sizeof(joint_request));
  open_queue = q;
}

void joint_queue_close() { open_queue = nullptr; }

void joint_queue_flush(growable_array* q) {
  for (int32_t i = 0; i < q->count; ++i) {
    const joint_request& r = array_get<joint_request>(q, i);
    if (r.motor)
      make_motor(r.first, r.axis, r.velocity, r.max_torque);
    else
      make_contact(r.contact, r.first, r.second, r.feedback);
  }
  // The element size stays set, so the next open reuses the array instead of creating one.
  q->count = 0;
}

void bike_contact_joint(const dContact& c, dBodyID first, dBodyID second, dJointFeedback* feedback) {
  if (!open_queue) return make_contact(c, first, second, feedback);
  joint_request r = {};
  r.contact = c;
  r.first = first;
  r.second = second;
  // Only the pointer is queued, so the feedback record must still exist when the queue is flushed.
  r.feedback = feedback;
  array_append(open_queue, &r);  // a failed growth drops the joint
}

void bike_motor_joint(dBodyID body, const float axis[3], float velocity, float max_torque) {
  if (!open_queue) return make_motor(body, axis, velocity, max_torque);
  joint_request r = {};
  r.motor = 1;
  r.first = body;
  for (int k = 0; k < 3; ++k) r.axis[k] = axis[k];
  r.velocity = velocity;
  r.max_torque = max_torque;
  array_append(open_queue, &r);
}
