/*
 * Runs the external programs of the editor tests: an Xvfb that lives as long as its XvfbServer
 * object, and short-lived tools that inspect its screen or send it input. The XvfbServer
 * constructor sets DISPLAY in this process, and tools started later inherit it, so the server has
 * to come first. Each tool goes through runTool(), which blocks until the tool ends; the callers
 * take exit status 0 as success and parse its output where they need an answer.
 */
#include "XvfbTools.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace plonvar::uitest
{

namespace
{

// The result points into the strings of `args`, which must outlive it unchanged. The closing null
// pointer is how exec finds the end.
std::vector<char*> argvOf(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Follows the shell's convention: an exit with 3 gives 3, a death by SIGKILL (9) gives 128 + 9 =
// 137.
int exitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The environment for the X tools: this process's, without a preload meant for the test program (such as
// a sanitizer's runtime), which would break them.
std::vector<char*> toolEnvironment()
{
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        // The 11 characters include the '=', so only this exact variable is dropped and not others
        // whose names merely begin with it.
        if (std::strncmp(*variable, "LD_PRELOAD=", 11) != 0)
            environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    return environment;
}

std::string windowArg(WindowId window)
{
    return std::to_string(window);
}

bool xdotool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    return runTool(args, 10) == 0;
}

} // namespace

// After timeoutSeconds `timeout` sends SIGTERM, and SIGKILL 2 seconds later if the tool is still
// there. As `timeout` is the program spawned here, -1 means that the pipe or `timeout` itself
// failed; a tool missing from PATH shows up as a non-zero status instead.
int runTool(const std::vector<std::string>& args, int timeoutSeconds, std::string* output)
{
    std::vector<std::string> command = {"timeout", "--kill-after=2", std::to_string(timeoutSeconds)};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv = argvOf(command);

    int pipeFds[2] = {-1, -1};
    if (pipe(pipeFds) != 0)
        return -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    pid_t pid = -1;
    std::vector<char*> environment = toolEnvironment();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // The read loop ends only when no write end is left open, so the parent's copy must be closed
    // first or it would wait forever.
    close(pipeFds[1]);

    if (spawned != 0)
    {
        close(pipeFds[0]);
        return -1;
    }

    // The pipe is drained before waitpid, even when the caller wants no output: a tool that filled
    // the pipe would otherwise block and never exit.
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipeFds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }

    if (output != nullptr)
        *output = text;
    return exitStatus(status);
}

// --------------------------------------------------------------------------------------------------------

XvfbServer::XvfbServer(int screenWidth, int screenHeight)
{
    // Xvfb picks a free display itself and writes its number to this pipe once it accepts clients.
    int pipeFds[2] = {-1, -1};
    if (pipe(pipeFds) != 0)
    {
        fError = "pipe failed";
        return;
    }
    // Keeps the read end out of Xvfb. The write end stays inheritable, under the same number that
    // is passed to -displayfd.
    fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);

    const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
    std::vector<std::string> command
        = {"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten",
           "tcp",  "-noreset"};
    std::vector<char*> argv = argvOf(command);

    // Both arrays are built before the fork, so the child need not allocate: a heap lock held by
    // another thread at that moment would never be released in it.
    std::vector<char*> environment = toolEnvironment();
    const pid_t parent = getpid();

    // The server goes down with the test program, also when a test aborts before the destructor runs.
    fPid = fork();
    if (fPid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the parent died before prctl took effect, no signal would ever come, so a changed
        // parent ends the child here. Linux ties the signal to the thread that forked, so that
        // thread has to live as long as the server is needed.
        if (getppid() != parent)
            _exit(127);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
        {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execvpe(argv[0], argv.data(), environment.data());
        // Reached only when exec failed. _exit skips the exit handlers and stdio buffers copied
        // from the test program.
        _exit(127);
    }
    // With this copy closed, an Xvfb that dies early shows as end of file at once and not as a
    // full 15-second wait.
    close(pipeFds[1]);

    if (fPid < 0)
    {
        close(pipeFds[0]);
        fError = "could not start Xvfb";
        return;
    }

    std::string number;
    pollfd pfd = {pipeFds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        // Waits in slices of 200 ms so that the deadline is checked even while nothing arrives.
        if (poll(&pfd, 1, 200) <= 0)
            continue;
        char c = 0;
        if (read(pipeFds[0], &c, 1) != 1)
            break;
        number.push_back(c);
    }
    close(pipeFds[0]);

    // Without the newline the number may be cut short, such as "1" of "12". fPid stays set on this
    // path, so the destructor still stops the child.
    if (number.empty() || number.find('\n') == std::string::npos)
    {
        fError = "Xvfb did not report a display";
        return;
    }

    number.pop_back();
    fDisplay = ":" + number;
    // XOpenDisplay(nullptr) in the editor session and the tools both find the server through this
    // variable.
    setenv("DISPLAY", fDisplay.c_str(), 1);
}

XvfbServer::~XvfbServer()
{
    if (fPid <= 0)
        return;

    // Allows 50 x 20 ms, about one second, for an orderly exit before SIGKILL. waitpid also reaps
    // the child, so no zombie stays behind.
    kill(fPid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50; ++i)
    {
        if (waitpid(fPid, &status, WNOHANG) == fPid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(fPid, SIGKILL);
    waitpid(fPid, &status, 0);
}

// --------------------------------------------------------------------------------------------------------

std::vector<WindowId> findWindowsByClass(const std::string& className)
{
    std::string output;
    std::vector<WindowId> windows;
    // xdotool search also exits non-zero when nothing matches, so an empty result covers both no
    // window and a failed call.
    if (runTool({"xdotool", "search", "--onlyvisible", "--classname", "^" + className + "$"}, 10, &output)
        != 0)
        return windows;

    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        if (!line.empty())
            windows.push_back(std::strtoul(line.c_str(), nullptr, 10));
    }
    return windows;
}

// Succeeds only if both width and height were reported. On false, `geometry` may already be partly
// overwritten.
bool getWindowGeometry(WindowId window, WindowGeometry& geometry)
{
    std::string output;
    if (runTool({"xdotool", "getwindowgeometry", "--shell", windowArg(window)}, 10, &output) != 0)
        return false;

    bool haveWidth = false;
    bool haveHeight = false;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            geometry.x = value;
        else if (key == "Y")
            geometry.y = value;
        else if (key == "WIDTH")
            haveWidth = (geometry.width = value, true);
        else if (key == "HEIGHT")
            haveHeight = (geometry.height = value, true);
    }
    return haveWidth && haveHeight;
}

// --------------------------------------------------------------------------------------------------------

Rgb Image::pixel(int x, int y) const
{
    // No real pixel has a channel of -1, so a position outside the image cannot be mistaken for a
    // colour.
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
        return Rgb {-1, -1, -1};
    // Three bytes per pixel: in an image 4 wide, (1, 2) starts at (2 * 4 + 1) * 3 = 27.
    const size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(fWidth) + static_cast<size_t>(x)) * 3;
    return Rgb {fRgb[offset], fRgb[offset + 1], fRgb[offset + 2]};
}

bool Image::readPpm(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maxval = 0;
    file >> magic >> width >> height >> maxval;
    if (!file || magic != "P6" || width <= 0 || height <= 0 || (maxval != 255 && maxval != 65535))
        return false;
    // Exactly one byte is taken, because pixel data may itself begin with a value that looks like
    // whitespace.
    file.get(); // the single whitespace byte after the header

    const size_t bytesPerSample = maxval == 255 ? 1 : 2;
    const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    std::vector<uint8_t> raw(samples * bytesPerSample);
    file.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (static_cast<size_t>(file.gcount()) != raw.size())
        return false;

    // The members change only from here on, so a failed read leaves the previous picture intact.
    fRgb.resize(samples);
    for (size_t i = 0; i < samples; ++i)
        fRgb[i] = bytesPerSample == 1 ? raw[i] : raw[2 * i]; // high byte of a big-endian 16-bit sample
    fWidth = width;
    fHeight = height;
    return true;
}

// The window is grabbed twice, first for the pixels and then for the PNG, so the two agree only
// while its contents stand still. If just the second grab fails, `image` is already filled.
bool captureWindow(WindowId window, const std::string& pngPath, Image& image)
{
    const std::string ppmPath = pngPath + ".ppm";
    if (runTool({"import", "-window", windowArg(window), "-depth", "8", "ppm:" + ppmPath}, 20) != 0)
        return false;
    const bool read = image.readPpm(ppmPath);
    // Removed before the result is checked, so an unreadable file does not stay behind either.
    std::remove(ppmPath.c_str());
    if (!read)
        return false;
    return runTool({"import", "-window", windowArg(window), "png:" + pngPath}, 20) == 0;
}

// --------------------------------------------------------------------------------------------------------

bool movePointer(WindowId window, int x, int y)
{
    return xdotool({"mousemove", "--window", windowArg(window), std::to_string(x), std::to_string(y)});
}

bool clickAt(WindowId window, int x, int y, int button)
{
    return xdotool({"mousemove", "--window", windowArg(window), std::to_string(x), std::to_string(y), "click",
                    std::to_string(button)});
}

// The whole drag is one xdotool command line, so press, moves and release run in order within a
// single process.
bool dragFromTo(WindowId window, int x0, int y0, int x1, int y1, int steps, int button)
{
    std::vector<std::string> args
        = {"mousemove",        "--window",  windowArg(window),     std::to_string(x0),
           std::to_string(y0), "mousedown", std::to_string(button)};
    // Avoids a division by zero below and still makes one move, straight to the end point.
    if (steps < 1)
        steps = 1;
    for (int i = 1; i <= steps; ++i)
    {
        // Multiplying before dividing makes the last step land exactly on the end: from 735 to 745
        // in 8 steps, the first gives 736 and the last 745, whereas 10 / 8 * 8 would stop at 743.
        const int x = x0 + (x1 - x0) * i / steps;
        const int y = y0 + (y1 - y0) * i / steps;
        args.insert(args.end(),
                    {"mousemove", "--window", windowArg(window), std::to_string(x), std::to_string(y)});
    }
    args.insert(args.end(), {"mouseup", std::to_string(button)});
    return xdotool(args);
}

// With 0 notches only the pointer moves; -3 becomes three clicks of button 5.
bool wheelAt(WindowId window, int x, int y, int notches)
{
    std::vector<std::string> args
        = {"mousemove", "--window", windowArg(window), std::to_string(x), std::to_string(y)};
    if (notches != 0)
    {
        args.insert(
            args.end(),
            {"click", "--repeat", std::to_string(notches > 0 ? notches : -notches), notches > 0 ? "4" : "5"});
    }
    return xdotool(args);
}

bool pressKey(WindowId window, const std::string& keysym)
{
    // --sync waits until the window has the focus; the key is sent without a window of its own and
    // goes to whichever one has it.
    return xdotool({"windowfocus", "--sync", windowArg(window), "key", keysym});
}

bool typeText(WindowId window, const std::string& text)
{
    return xdotool({"windowfocus", "--sync", windowArg(window), "type", text});
}

int waitScale()
{
    // The variable is read once, on the first call, and later changes have no effect. Text that is
    // not a number counts as 0 and is raised to 1; 50 is lowered to 20.
    static const int scale = []
    {
        const char* text = std::getenv("PLONVAR_UI_WAIT_SCALE");
        return std::clamp(text != nullptr ? std::atoi(text) : 1, 1, 20);
    }();
    return scale;
}

} // namespace plonvar::uitest
