#pragma once
// The surfaces, obstacles and agents that have registered with the navigation while enabled,
// shared by the navigation backends. A surface or obstacle coming or going marks the mesh for a
// rebuild at the start of the next frame; agents are placed on the mesh by the backend.
#include <vector>

namespace ws {

class NavMeshSurface;
class NavMeshObstacle;
class NavMeshAgent;

struct NavRegistrations {
    std::vector<NavMeshSurface*> surfaces;
    std::vector<NavMeshObstacle*> obstacles;
    std::vector<NavMeshAgent*> agents;
    bool dirty = false; // the mesh no longer matches the surfaces and obstacles

    // Each is listed once however often it registers.
    void add(NavMeshSurface& s);
    void remove(NavMeshSurface& s);
    void add(NavMeshObstacle& o);
    void remove(NavMeshObstacle& o);
    void add(NavMeshAgent& a);
    void remove(NavMeshAgent& a);
};

} // namespace ws
