// Drawing the statues: the lit pass with their pictures and maps, then the reflective pass.
#pragma once

struct statue;

// Draws one statue's model at its place for the camera at eye, turning a far-sized statue to face the camera when
// it is far enough; reflective selects the model's reflective parts.
void statue_draw(statue* s, const float eye[3], int reflective);

// Both passes over every statue, in index order, for the camera at eye.
void statues_draw(const float eye[3]);
