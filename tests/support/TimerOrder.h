#pragma once

#include <functional>
#include <memory>

// A thread's timers fire in the order they fall due, however late they all come on a busy machine: a timer started
// now fires after every timer of the code under test that falls due before it, and before every one falling due
// after it. Tests look at a moment before or after such a timer this way, without guessing how long anything takes.
namespace TimerOrder {

// Runs check on this thread's timers once milliseconds have passed, and returns what it said; false when it has not
// run within timeoutMs.
bool checkAt(int milliseconds, const std::function<bool()> &check, int timeoutMs = 20000);
// Waits until a timer of milliseconds started now has fired.
bool waitPast(int milliseconds, int timeoutMs = 20000);

// A check started now and asked for later: started before the code under test starts a timer at least as long, it
// runs before that timer fires; started after it, with at most its length, after it.
class Check
{
public:
    Check(int milliseconds, std::function<bool()> check);
    ~Check();
    // What the check said; false when it has not run within timeoutMs.
    bool result(int timeoutMs = 20000);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}
