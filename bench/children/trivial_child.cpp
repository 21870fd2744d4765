// Does nothing and exits with status 0: the cheapest child a launch can start. Linked
// statically, so that loading it costs no dynamic linker.
int main() {
    return 0;
}
