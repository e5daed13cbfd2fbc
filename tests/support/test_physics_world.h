// The test program's physics world and contact group: made once with gravity (0, -32, 0), destroyed at exit.
#pragma once
#include <ode/ode.h>

#include "physics/physics_world.h"

// Every call puts the program's world and group back into physics_world and contact_group, in case a test made and
// pointed them at its own.
inline void test_physics_world() {
  struct world_owner {
    dWorldID world;
    dJointGroupID group;
    world_owner() {
      dInitODE2(0);
      world = dWorldCreate();
      dWorldSetGravity(world, 0, -32, 0);
      group = dJointGroupCreate(0);
    }
    ~world_owner() {
      dJointGroupDestroy(group);
      dWorldDestroy(world);
      if (physics_world == world) physics_world = nullptr, contact_group = nullptr;
      dCloseODE();
    }
  };
  static world_owner owner;
  physics_world = owner.world;
  contact_group = owner.group;
}
