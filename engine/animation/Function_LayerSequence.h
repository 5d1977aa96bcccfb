// The sequence-element built-ins (layer_sequence_*, sequence_instance_exists).
#pragma once

void LayerSequence_RegisterBuiltins();
