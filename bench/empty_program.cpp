// The floor of whole-process time and memory: a C++ program that does nothing.
int main() { return 0; }
