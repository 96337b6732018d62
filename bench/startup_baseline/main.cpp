// Does nothing, linked with the game's libraries: what loading them costs a program, the
// baseline of the game's start-up (startup_bench.cpp).
int main() {
    return 0;
}
