// The alias table: entries owning copies of their two texts, newest first, compared exactly.
#include "platform/quav_control_alias.h"

#include <cstdlib>
#include <cstring>

#include "platform/quav_log.h"

namespace {

struct alias_entry {
  alias_entry* next;  // the next older entry, or null
  char* alias;        // own copy
  char* target;       // own copy
};

alias_entry* aliases = nullptr;

const alias_entry* find(const char* name) {
  for (const alias_entry* a = aliases; a; a = a->next)
    if (std::strcmp(a->alias, name) == 0) return a;
  return nullptr;
}

}  // namespace

int quav_alias_add(const char* alias, const char* target) {
  if (find(alias)) {
    quav_log("Second alias for '%s' ('%s') ignored\n", alias, target);
    return 0;
  }
  auto* entry = static_cast<alias_entry*>(std::malloc(sizeof(alias_entry)));
  char* alias_copy = strdup(alias);
  char* target_copy = strdup(target);
  if (!entry || !alias_copy || !target_copy) {
    std::free(entry);
    std::free(alias_copy);
    std::free(target_copy);
    quav_log("Can't alias %s to %s -- out of memory\n", alias, target);
    return 0;
  }
  *entry = alias_entry{aliases, alias_copy, target_copy};
  aliases = entry;
  return 1;
}

const char* quav_alias_lookup(const char* name) {
  const alias_entry* a = find(name);
  return a ? a->target : name;
}
