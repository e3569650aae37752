#pragma once
// The HTTP(S) front: POST /Ravok/execute and GET /Ravok/health over the embedded database.

#include "gwserver/Config.h"

#include <memory>

namespace gwserver {

class Gateway {
public:
    // Opens the database and the log; throws std::runtime_error with a message for the operator.
    explicit Gateway(Config cfg);
    ~Gateway();
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // Binds the listening socket; returns the port (useful with port 0). Throws on failure.
    int bind();
    // Serves until stop(); call after bind().
    void run();
    // Safe from any thread, also before run().
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gwserver
