// Control aliases: alternative names of controls ("mouse-x" for "Mouse.axis[0]"), kept for the run.
#pragma once

// Adds alias -> target; 0 when alias already has a target (the first stays) or memory runs out.
int quav_alias_add(const char* alias, const char* target);

// The target of the alias name (exact comparison, one step only), or name itself when it is no alias.
const char* quav_alias_lookup(const char* name);
