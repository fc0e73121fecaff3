/*
 * Keeps observers in a vector in the order they were added, each under an id from a counter
 * starting at 1. post calls the matching handlers on the caller's thread. ScopedObserver ties one
 * registration to its own lifetime and removes it when reset, destroyed or assigned over.
 */
#include "platform/notification_center.h"

#include <algorithm>

namespace vl {

NotificationCenter &NotificationCenter::DefaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId
NotificationCenter::addObserver(const std::string &name, const void *object, Handler handler) {
    ObserverId id = next_++;
    entries_.push_back({id, name, object, std::move(handler)});
    return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    // An id that is unknown or already removed changes nothing.
    std::erase_if(entries_, [id](const Entry &e) { return e.id == id; });
}

void NotificationCenter::post(const std::string &name, const void *object) {
    // Handlers may add or remove observers: walk a snapshot of the ids and
    // look each one up again before calling it.
    std::vector<ObserverId> ids;
    // An empty entry name matches every post, and a null entry object matches any sender.
    for (const Entry &e : entries_)
        if ((e.name.empty() || e.name == name) && (!e.object || e.object == object))
            ids.push_back(e.id);
    Notification n{name, object};
    for (ObserverId id : ids) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [id](const Entry &e) { return e.id == id; });
        if (it == entries_.end())
            continue;
        // Copying keeps the handler alive if it removes its own entry while running.
        Handler h = it->handler; // the entry may go away during the call
        h(n);
    }
}

ScopedObserver::ScopedObserver(const std::string &name, const void *object,
                               NotificationCenter::Handler handler, NotificationCenter &center)
    : center_(&center), id_(center.addObserver(name, object, std::move(handler))) {}

ScopedObserver::ScopedObserver(ScopedObserver &&o) noexcept : center_(o.center_), id_(o.id_) {
    // The source forgets the center, so only the new object removes the registration.
    o.center_ = nullptr;
}

ScopedObserver &ScopedObserver::operator=(ScopedObserver &&o) noexcept {
    if (this != &o) {
        reset();
        center_ = o.center_;
        id_ = o.id_;
        o.center_ = nullptr;
    }
    return *this;
}

void ScopedObserver::reset() {
    if (center_)
        center_->removeObserver(id_);
    center_ = nullptr;
}

} // namespace vl
