// What a search reads, gathered once per kernel from its arguments: every
// search function takes this instead of its own list of buffers, so that one
// walk serves every kind and a new record is one more field. Each kind fills
// the fields it has; the others stay null.
// The kinds of search, one per aggregate kind (SearchPacket in Launches.cl).
#define SEARCH_EVERY_TRIANGLE 0
#define SEARCH_KD_TREE 1
#define SEARCH_WIDE_BVH 2
#define SEARCH_TWO_LEVELS 3

typedef struct
{
    float4 boxMin, boxMax;                        // Spatial: the tree's box
    __global const TriangleTransform* transforms; // every kind: one per scene triangle
    __global const TriangleCorners* corners;      // likewise
    __global const int* indices;                  // the hierarchies' index entries
    __global const KDNode* kdNodes;               // Spatial: the tree, root at slot 0
    __global const WideBVHNode* wideNodes;        // the BVH kinds: the wide trees,
    __global const TriangleEntryTest* entryTests; // and each index entry's triangle test
    __global const InstanceRecord* instances;     // MultiLevel
    // The records the hits will be shaded from, asked for as soon as a lane
    // takes a triangle (FetchShadingEarly); null for searches whose hits are
    // not shaded from them.
    __global const TriangleRecord* shaded;
    int trisCount;
} SearchRecords;

// Without a hierarchy: every triangle. triangleBuffer is the aggregate's
// triangle buffer (Records.cl). Filled in place rather than returned: the
// simulator misreads a returned struct of pointers.
void EveryTriangleRecords(SearchRecords* records, __global const float4* triangleBuffer, int trisCount)
{
    records->boxMin = records->boxMax = (float4)(0.0f);
    records->transforms = TransformsOf(triangleBuffer);
    records->corners = CornersOf(triangleBuffer, trisCount);
    records->indices = 0;
    records->kdNodes = 0;
    records->wideNodes = 0;
    records->entryTests = 0;
    records->instances = 0;
    records->shaded = 0;
    records->trisCount = trisCount;
}

void KDTreeRecords(SearchRecords* records, __global const float4* triangleBuffer, int trisCount,
                   __global const KDNode* nodes, __global const int* indices, float4 boxMin, float4 boxMax)
{
    EveryTriangleRecords(records, triangleBuffer, trisCount);
    records->kdNodes = nodes;
    records->indices = indices;
    records->boxMin = boxMin;
    records->boxMax = boxMax;
}

// The BVH kinds: the wide nodes and entry tests derived at upload. The binary
// nodes (FlatBVHNode) the kernels are also given are not read.
void WideBVHRecords(SearchRecords* records, __global const float4* triangleBuffer, int trisCount,
                    __global const int* indices)
{
    EveryTriangleRecords(records, triangleBuffer, trisCount);
    records->indices = indices;
    records->wideNodes = WideNodesOf(triangleBuffer, trisCount);
    records->entryTests = EntryTestsOf(triangleBuffer, trisCount);
}

// The two-level kind: the top level's wide root at slot 0, the node trees'
// roots in the instance records.
void TwoLevelRecords(SearchRecords* records, __global const float4* triangleBuffer, int trisCount,
                     __global const int* indices, __global const InstanceRecord* instances,
                     __global const TriangleRecord* shaded)
{
    WideBVHRecords(records, triangleBuffer, trisCount, indices);
    records->instances = instances;
    records->shaded = shaded;
}
