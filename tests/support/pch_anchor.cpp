// Holds the precompiled GoogleTest header every test program's sources share.
