#version 330 compatibility
// Terrain fragment, output stage, in the second pass of the water's
// reflection: the land's colour where the first pass left land in front.
// The depth is the first pass's (the depth test passes on equal depth only
// and writes nothing): the fragment keeps its own. The tiles' skirts stay
// out, as in the first pass.
in float kst_mirrorSkirt;
void mirror_apply(inout vec4 color)
{
    if (kst_mirrorSkirt > 0.0)
        discard;
}
