// run_program.h -- sparse-interp (or another command) run as a program by the tests: its
// arguments, standard input through a pipe, and what it printed.
#ifndef SPARSE_INTERP_TEST_RUN_PROGRAM_H
#define SPARSE_INTERP_TEST_RUN_PROGRAM_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

inline std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the command (a path, then its arguments) with this text on standard
// input (through a pipe, as a shell would give it); standard output and
// error go to files, so that neither can fill up.
inline Outcome run_command(std::vector<std::string> command, const std::string &input = "") {
    char out_path[] = "/tmp/sparse-interp-out-XXXXXX", err_path[] = "/tmp/sparse-interp-err-XXXXXX";
    int out = mkstemp(out_path), err = mkstemp(err_path);
    int in[2];
    if (pipe(in) != 0) ADD_FAILURE() << "pipe";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char *> argv;
        for (std::string &a : command) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    // A program that stops reading early closes the pipe: the rest is dropped.
    signal(SIGPIPE, SIG_IGN);
    for (size_t at = 0; at < input.size();) {
        ssize_t n = write(in[1], input.data() + at, input.size() - at);
        if (n <= 0) break;
        at += (size_t)n;
    }
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out);
    close(err);
    Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(out_path), slurp(err_path)};
    unlink(out_path);
    unlink(err_path);
    return r;
}

#ifdef SPARSE_INTERP_PROGRAM
// sparse-interp with these arguments.
inline Outcome run(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.begin(), SPARSE_INTERP_PROGRAM);
    return run_command(args, input);
}

// Runs refused at once: status 2, nothing on standard output, and the
// message somewhere on standard error.
struct Refusal {
    std::vector<std::string> args;
    const char *message;
};

inline void expect_refused(const std::vector<Refusal> &cases) {
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.message);
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}
#endif

}  // namespace

#endif
