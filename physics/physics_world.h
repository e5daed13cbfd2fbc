// The program's physics world and the joint group that holds every contact joint and motor of one tick.
#pragma once

struct dxWorld;       // dWorldID
struct dxJointGroup;  // dJointGroupID

// Gravity (0, -32, 0), the physics library's defaults otherwise. The entry point creates both before any race and
// destroys them at shutdown; the race step steps the world and empties the group after each step. Null until then.
extern dxWorld* physics_world;
extern dxJointGroup* contact_group;
