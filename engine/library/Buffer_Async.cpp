// Asynchronous buffer saves and loads (with groups). Not part of this build
// yet: the built-ins are registered when the asynchronous queue exists.
void Buffer_RegisterAsyncBuiltins() {}
