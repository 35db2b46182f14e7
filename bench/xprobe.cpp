// A small X client for bench/process_bench.py, on plain xcb so that it costs
// the programs it watches as little as it can:
//
//   xprobe start [--quiet MS] [--timeout S] [--log FILE] TITLE... -- PROGRAM [ARGS...]
//       starts PROGRAM (its input from /dev/null, its output to FILE,
//       default /dev/null, so that it holds no pipe of the caller open) and waits until a mapped top-level window
//       carries every TITLE, then until the process that owns them (its _NET_WM_PID) has used no CPU for MS
//       milliseconds (default 300). Prints "pid=P wmpid=W mapped_ms=M idle_ms=I": milliseconds from just before
//       the start to the last window mapped and to the last CPU it used
//       before the quiet spell. The probe then stays, as PROGRAM's parent,
//       until PROGRAM ends (whoever ends it), so that nothing is left
//       behind unreaped; run it in the background and read its first line.
//       On a timeout PROGRAM is ended.
//   xprobe idle PID [--quiet MS] [--timeout S]
//       waits until PID has used no CPU for MS milliseconds; prints
//       "idle_ms=I", measured from the call.
//   xprobe wakeups PID SECONDS
//       counts over SECONDS the context switches of all threads of PID (a
//       thread that sleeps in poll and is woken counts one each time) and
//       its CPU time; prints "switches=N cpu_us=C threads=T ended=E
//       started=S", E and S the threads that ended and began meanwhile.
//   xprobe close TITLE
//       asks the window with that title to close, as a window manager does
//       (WM_DELETE_WINDOW).
//
// Exit status 0 when done, 1 on a timeout or a failure, 2 on bad usage.
#include "closerequest.h"

#include <xcb/xcb.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

[[noreturn]] void Usage()
{
    std::fputs("usage: xprobe start [--quiet MS] [--timeout S] [--log FILE] TITLE... -- PROGRAM [ARGS...]\n"
               "       xprobe idle PID [--quiet MS] [--timeout S]\n"
               "       xprobe wakeups PID SECONDS\n"
               "       xprobe close TITLE\n",
               stderr);
    std::exit(2);
}

// CPU time of all threads of a process, in nanoseconds (schedstat), or -1
// once the process is gone.
long long CpuNs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    long long sum = 0;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(tasks + "/" + e->d_name + "/schedstat");
        long long onCpu = 0;
        if (f >> onCpu)
            sum += onCpu;
    }
    closedir(dir);
    return sum;
}

// Context switches and CPU time (ns) of each thread of a process, by id.
struct TThreadCounts {
    long long switches = 0;
    long long cpuNs = 0;
};
bool Switches(pid_t pid, std::map<std::string, TThreadCounts> &byThread)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return false;
    byThread.clear();
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(tasks + "/" + e->d_name + "/status");
        std::string line;
        long long n = 0;
        while (std::getline(f, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                n += std::atoll(line.substr(line.find(':') + 1).c_str());
        std::ifstream sched(tasks + "/" + e->d_name + "/schedstat");
        long long onCpu = 0;
        sched >> onCpu;
        byThread[e->d_name] = TThreadCounts{n, onCpu};
    }
    closedir(dir);
    return true;
}

// Whether `pid` is `ancestor` or one of its descendants.
bool Descends(pid_t pid, pid_t ancestor)
{
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (pid == ancestor)
            return true;
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // pid (comm) state ppid ...: comm may hold anything, so from its last ')'
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            return false;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
            return false;
        pid = ppid;
    }
    return false;
}

// Waits until the process used no CPU for `quietMs`; returns the time of its
// last CPU use after t0 in ms, or -1 on timeout or when the process ended.
double WaitIdle(pid_t pid, Clock::time_point t0, double quietMs, double timeoutS)
{
    long long last = CpuNs(pid);
    double lastChange = MsSince(t0);
    while (MsSince(t0) < timeoutS * 1000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const long long now = CpuNs(pid);
        if (now < 0)
            return -1;
        const double at = MsSince(t0);
        if (now != last) {
            last = now;
            lastChange = at;
        } else if (at - lastChange >= quietMs) {
            return lastChange;
        }
    }
    return -1;
}

class TX {
public:
    TX()
    {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) {
            std::fputs("xprobe: cannot open the display\n", stderr);
            std::exit(1);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        netWmName_ = Atom("_NET_WM_NAME");
        netWmPid_ = Atom("_NET_WM_PID");
        utf8_ = Atom("UTF8_STRING");
    }
    ~TX() { xcb_disconnect(c_); }

    xcb_connection_t *c() const { return c_; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t Atom(const char *name) { return rotation::x11::InternAtom(c_, name); }

    std::string Title(xcb_window_t w)
    {
        const xcb_atom_t wmName = XCB_ATOM_WM_NAME;
        const xcb_atom_t string = XCB_ATOM_STRING;
        for (const auto &[property, type] : {std::pair{netWmName_, utf8_}, std::pair{wmName, string}}) {
            xcb_get_property_reply_t *r =
                xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, 1024), nullptr);
            std::string title;
            if (r && xcb_get_property_value_length(r) > 0)
                title.assign(static_cast<const char *>(xcb_get_property_value(r)),
                             static_cast<std::size_t>(xcb_get_property_value_length(r)));
            std::free(r);
            if (!title.empty())
                return title;
        }
        return std::string();
    }

    pid_t WindowPid(xcb_window_t w)
    {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, netWmPid_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (r && xcb_get_property_value_length(r) == 4)
            pid = static_cast<pid_t>(*static_cast<const uint32_t *>(xcb_get_property_value(r)));
        std::free(r);
        return pid;
    }

    // The mapped children of the root window, each with its title.
    std::map<xcb_window_t, std::string> MappedTopLevels()
    {
        std::map<xcb_window_t, std::string> result;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        if (!tree)
            return result;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        const int n = xcb_query_tree_children_length(tree);
        for (int i = 0; i < n; ++i) {
            xcb_get_window_attributes_reply_t *a =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
                result[children[i]] = Title(children[i]);
            std::free(a);
        }
        std::free(tree);
        return result;
    }

private:
    xcb_connection_t *c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t netWmName_ = 0, netWmPid_ = 0, utf8_ = 0;
};

// Ends the started program and reaps it; the probe's failure status.
int EndChild(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return 1;
}

int Start(int argc, char **argv)
{
    double quietMs = 300, timeoutS = 30;
    const char *log = "/dev/null";
    std::vector<std::string> titles;
    int i = 2;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--quiet") == 0 && i + 1 < argc)
            quietMs = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
            timeoutS = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            log = argv[++i];
        else
            titles.push_back(argv[i]);
    }
    if (i + 1 >= argc || titles.empty())
        Usage();
    char **program = argv + i + 1;

    TX x;
    // Top-level windows being mapped and renamed wake this probe up; between
    // those it sleeps in poll.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c(), x.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.c());

    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("xprobe: fork");
        return 1;
    }
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
            std::perror("xprobe: redirect");
            _exit(127);
        }
        close(in);
        close(out);
        close(xcb_get_file_descriptor(x.c()));
        execvp(program[0], program);
        std::perror("xprobe: exec");
        _exit(127);
    }

    double mappedMs = -1;
    pid_t wmPid = 0;
    pollfd pfd{xcb_get_file_descriptor(x.c()), POLLIN, 0};
    while (mappedMs < 0) {
        if (MsSince(t0) > timeoutS * 1000) {
            std::fprintf(stderr, "xprobe: the windows did not appear within %g s\n", timeoutS);
            std::printf("pid=%d\n", pid);
            return EndChild(pid);
        }
        poll(&pfd, 1, 5);
        bool check = false;
        while (xcb_generic_event_t *e = xcb_poll_for_event(x.c())) {
            const int type = e->response_type & 0x7F;
            if (type == XCB_CREATE_NOTIFY) {
                const auto *ce = reinterpret_cast<xcb_create_notify_event_t *>(e);
                const uint32_t props = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(x.c(), ce->window, XCB_CW_EVENT_MASK, &props);
                check = true;
            } else if (type == XCB_MAP_NOTIFY || type == XCB_PROPERTY_NOTIFY) {
                check = true;
            }
            std::free(e);
        }
        xcb_flush(x.c());
        if (!check)
            continue;
        // Only windows of the program started here count, not those of one
        // still going away.
        const auto mapped = x.MappedTopLevels();
        std::size_t found = 0;
        pid_t owner = 0;
        for (const std::string &t : titles)
            for (const auto &[w, title] : mapped) {
                const pid_t p = title == t ? x.WindowPid(w) : 0;
                if (p > 0 && Descends(p, pid)) {
                    ++found;
                    owner = p;
                    break;
                }
            }
        if (found == titles.size()) {
            mappedMs = MsSince(t0);
            wmPid = owner;
        }
    }
    const pid_t watch = wmPid > 0 ? wmPid : pid;
    const double idleMs = WaitIdle(watch, t0, quietMs, timeoutS);
    std::printf("pid=%d wmpid=%d mapped_ms=%.1f idle_ms=%.1f\n", pid, watch, mappedMs, idleMs);
    std::fflush(stdout);
    if (idleMs < 0)
        return EndChild(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

int Idle(int argc, char **argv)
{
    if (argc < 3)
        Usage();
    const pid_t pid = static_cast<pid_t>(std::atoi(argv[2]));
    double quietMs = 300, timeoutS = 60;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--quiet") == 0)
            quietMs = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            timeoutS = std::atof(argv[i + 1]);
        else
            Usage();
    }
    const double idleMs = WaitIdle(pid, Clock::now(), quietMs, timeoutS);
    std::printf("idle_ms=%.1f\n", idleMs);
    return idleMs < 0 ? 1 : 0;
}

int Wakeups(int argc, char **argv)
{
    if (argc != 4)
        Usage();
    const pid_t pid = static_cast<pid_t>(std::atoi(argv[2]));
    const double seconds = std::atof(argv[3]);
    std::map<std::string, TThreadCounts> before, after;
    if (!Switches(pid, before)) {
        std::fprintf(stderr, "xprobe: no process %d\n", pid);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (!Switches(pid, after)) {
        std::fprintf(stderr, "xprobe: process %d ended\n", pid);
        return 1;
    }
    // A thread that ended in between took its counts with it: it is counted
    // as ended (its last wake-up was its end); a new one with all of its own.
    long long switches = 0, cpuNs = 0;
    int ended = 0, started = 0;
    for (const auto &[tid, n] : before) {
        const auto it = after.find(tid);
        if (it == after.end()) {
            ++ended;
        } else {
            switches += it->second.switches - n.switches;
            cpuNs += it->second.cpuNs - n.cpuNs;
        }
    }
    for (const auto &[tid, n] : after)
        if (!before.count(tid)) {
            ++started;
            switches += n.switches;
            cpuNs += n.cpuNs;
        }
    std::printf("switches=%lld cpu_us=%lld threads=%zu ended=%d started=%d\n", switches, cpuNs / 1000,
                after.size(), ended, started);
    return 0;
}

int Close(int argc, char **argv)
{
    if (argc != 3)
        Usage();
    TX x;
    for (const auto &[w, title] : x.MappedTopLevels()) {
        if (title != argv[2])
            continue;
        rotation::x11::RequestClose(x.c(), w);
        return 0;
    }
    std::fprintf(stderr, "xprobe: no window titled '%s'\n", argv[2]);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        Usage();
    const std::string what = argv[1];
    if (what == "start")
        return Start(argc, argv);
    if (what == "idle")
        return Idle(argc, argv);
    if (what == "wakeups")
        return Wakeups(argc, argv);
    if (what == "close")
        return Close(argc, argv);
    Usage();
}
