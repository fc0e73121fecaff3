// secret_probe store|lookup|remove PRINTER FIELD USER: the secret store as a
// program, for tests that run it inside a private session (store reads the
// secret from standard input; lookup prints it). Exit: 0 ok, 1 not found,
// 2 unavailable, 3 usage.
#include <iostream>
#include <iterator>
#include <string>

#include "platform/secret_store.h"

int main(int argc, char **argv) {
    if (argc != 5)
        return 3;
    const std::string op = argv[1];
    const vl::SecretKey key{argv[2], argv[3], argv[4]};
    vl::SecretStatus status;
    if (op == "store") {
        std::string secret((std::istreambuf_iterator<char>(std::cin)), {});
        status = vl::StoreSecret(key, "secret_probe", secret);
    } else if (op == "lookup") {
        std::string secret;
        status = vl::LookupSecret(key, &secret);
        std::cout << secret;
    } else if (op == "remove") {
        status = vl::RemoveSecret(key);
    } else {
        return 3;
    }
    return status == vl::SecretStatus::ok ? 0 : status == vl::SecretStatus::notFound ? 1 : 2;
}
