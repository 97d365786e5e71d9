// A library that loads but has no loadObject.
extern "C" int kt7MathNoEntryVersion()
{
    return 1;
}
