#pragma once

#include <functional>
#include <utility>

// A streaming window lets go of about as many entries and rows per batch as it takes in, and
// freeing their texts costs about as much as matching them. What is let go in bulk is therefore
// handed to one worker thread and destroyed there. Only values whose destruction touches no
// shared state other than atomic reference counts may be handed over (shared immutable entries,
// implicitly shared strings).
namespace ReleaseElsewhere {

// Runs `destroy` on the release thread, in the order given; what the main thread hands over
// during one turn of its event loop goes over together once the loop gets to it.
void post(std::function<void()> destroy);

// Destroys `values` on the release thread; an empty container is dropped here.
template <typename Container> void release(Container &&values)
{
    if (values.empty())
        return;
    post([dropped = std::forward<Container>(values)]() mutable { dropped.clear(); });
}

} // namespace ReleaseElsewhere
