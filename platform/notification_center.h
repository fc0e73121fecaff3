// Named notifications inside a process. Observers are called synchronously
// on the posting thread, in the order they were added. Observers added or
// removed during a post take effect for later posts, except that a removed
// observer is never called again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vl {

struct Notification {
    std::string name;
    const void *object = nullptr; // the sender, e.g. the model that changed
};

class NotificationCenter {
  public:
    using ObserverId = std::uint64_t;
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &DefaultCenter();

    // Calls handler for posts of name (empty: every name) whose object is
    // object (nullptr: any object). Answers an id for removeObserver.
    ObserverId addObserver(const std::string &name, const void *object, Handler handler);
    void removeObserver(ObserverId id);
    void post(const std::string &name, const void *object = nullptr);

  private:
    struct Entry {
        ObserverId id;
        std::string name;
        const void *object;
        Handler handler;
    };
    std::vector<Entry> entries_;
    ObserverId next_ = 1;
};

// Removes its observer when destroyed (owners keep one per registration).
class ScopedObserver {
  public:
    ScopedObserver() = default;
    ScopedObserver(const std::string &name, const void *object, NotificationCenter::Handler handler,
                   NotificationCenter &center = NotificationCenter::DefaultCenter());
    ~ScopedObserver() { reset(); }
    ScopedObserver(ScopedObserver &&other) noexcept;
    ScopedObserver &operator=(ScopedObserver &&other) noexcept;
    void reset();

  private:
    NotificationCenter *center_ = nullptr;
    NotificationCenter::ObserverId id_ = 0;
};

} // namespace vl
