// Work handed from a worker thread to the thread that runs the windows.
// Window code is single-threaded: a worker never touches a widget, it posts
// a task here, and the front end runs the tasks on its own thread (the Qt
// driver wakes its event loop; the scripted driver runs them while a script
// waits).
#pragma once

#include <functional>

namespace vl {

// Queues the task (any thread) and wakes the front end.
void PostToMainThread(std::function<void()> task);
// Runs the tasks queued so far, in order, on the calling thread (the
// windows' thread); answers how many ran.
int RunPostedTasks();
// What wakes the front end after a post (called on the posting thread;
// empty: nothing, the tasks wait for the next RunPostedTasks).
void SetMainThreadWaker(std::function<void()> waker);

} // namespace vl
