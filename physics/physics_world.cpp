// Storage of the physics world and the tick's contact group; the entry point creates them.
#include "physics/physics_world.h"

dxWorld* physics_world = nullptr;
dxJointGroup* contact_group = nullptr;
