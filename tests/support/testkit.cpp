#include "testkit.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// The leak checker's switch, present only in sanitizer builds (a weak
// reference is null elsewhere).
extern "C" void __lsan_disable(void) __attribute__((weak));

namespace testkit {

static std::string read_all(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    return out;
}

ChildResult run_in_child(const std::function<void()> &fn) {
    fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) abort();
    pid_t pid = fork();
    if (pid < 0) abort();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        // A fatal path ends the process without releasing its scratch, by
        // design; the leak check at exit would report that and change the
        // status. The child's allocations are therefore not leak-checked
        // (a child that returns leaves by _exit, which skips the check).
        if (__lsan_disable) __lsan_disable();
        fn();
        fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    ChildResult res;
    res.out = read_all(fds[0]);
    close(fds[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus))
        res.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        res.status = 128 + WTERMSIG(wstatus);
    else
        res.status = -1;
    return res;
}

std::string capture_stdout(const std::function<void()> &fn) {
    fflush(stdout);
    FILE *tmp = tmpfile();
    if (tmp == nullptr) abort();
    int saved = dup(STDOUT_FILENO);
    dup2(fileno(tmp), STDOUT_FILENO);
    fn();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    lseek(fileno(tmp), 0, SEEK_SET);
    std::string out = read_all(fileno(tmp));
    fclose(tmp);
    return out;
}

bool run_on_stack_of(size_t stack_bytes, const std::function<void()> &fn) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0;
    pthread_t th;
    auto body = [](void *f) -> void * {
        (*static_cast<const std::function<void()> *>(f))();
        return nullptr;
    };
    ok = ok && pthread_create(&th, &attr, body, const_cast<std::function<void()> *>(&fn)) == 0;
    ok = ok && pthread_join(th, nullptr) == 0;
    pthread_attr_destroy(&attr);
    return ok;
}

void expect_fatal(const ChildResult &r, const std::string &out) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, out);
}

}  // namespace testkit
