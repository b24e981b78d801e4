# The blocking TCP client socket with TLS, and the protocol clients' settings base.
target_sources(kvplatform_core PRIVATE BlockSocket.cpp)
