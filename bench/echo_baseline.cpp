// The benchmark's baseline: the least a program can do for a caller on a
// terminal. It puts its terminal into raw mode and echoes every byte with
// one blocking read and one write, until end of input.
#include <termios.h>
#include <unistd.h>

int main()
{
    termios raw;
    if (tcgetattr(STDIN_FILENO, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    // The first byte tells the benchmark that the echo is ready.
    if (write(STDOUT_FILENO, ">", 1) != 1)
        return 1;
    char ch;
    while (read(STDIN_FILENO, &ch, 1) == 1)
        if (write(STDOUT_FILENO, &ch, 1) != 1)
            return 1;
    return 0;
}
