/*
 * Keeps three duplicate-free lists of unowned pointers, where a change to the surfaces or
 * obstacles also raises the flag that asks for a rebuild.
 */
#include "engine/nav/nav_registry.h"

#include <algorithm>

namespace ws {

namespace {
template <class T>
bool addOnce(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) != list.end()) return false;
    list.push_back(&item);
    return true;
}
} // namespace

void NavRegistrations::add(NavMeshSurface& s) {
    addOnce(surfaces, s);
    dirty = true;
}
void NavRegistrations::remove(NavMeshSurface& s) {
    // std::erase returns how many entries went, so removing something that was not registered
    // leaves the flag alone.
    if (std::erase(surfaces, &s)) dirty = true;
}
void NavRegistrations::add(NavMeshObstacle& o) {
    addOnce(obstacles, o);
    dirty = true;
}
void NavRegistrations::remove(NavMeshObstacle& o) {
    if (std::erase(obstacles, &o)) dirty = true;
}
void NavRegistrations::add(NavMeshAgent& a) { addOnce(agents, a); }
void NavRegistrations::remove(NavMeshAgent& a) { std::erase(agents, &a); }

} // namespace ws
