// The physics built-ins and the module's start-up.
#pragma once

// Attaches the built-ins and fills the hooks of the objects layer.
void Physics_RegisterBuiltins();
// Frees every fixture template (each pass).
void Physics_Reset();
// Attaches the joint built-ins.
void PhysicsJoint_AttachBuiltins();
