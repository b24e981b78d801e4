# The POP3 client session the mail receiver builds on.
target_sources(kvplatform_core PRIVATE Pop3Send.cpp)
