; The decompressor that lzexe.exe puts in front of a packed program.
;
; Loaded as an EXE image at the load segment L (CS = L, IP = 0): this code
; with its parameters and the original relocations (the head), then the
; packed data. The head moves to L + head_rel, past the end of the
; unpacked image, and the data to L + bits_rel, just below the head; the
; packer puts the data as low as it can, so that unpacking upward from L
; never overwrites a byte of it still to be read, yet asks for no more
; memory than the unpacked image, the head and the stack take. The stack
; and the code tables sit above the head (the header says so, and the
; minimum allocation makes the memory exist). Then it unpacks the image to
; L:0000, applies the original relocations, and starts the program with
; the registers DOS gave, at its own CS:IP with its own SS:SP.
;
; Packed data: one bit stream, most significant bit first.
;   Three code tables: for each symbol 0..255 a 4-bit code length, where
;   a 0 is followed by 4 bits n: n + 1 symbols without a code.
;   Then the sequences, in canonical Huffman codes: tokens and counts,
;   literals, and the high bytes of distances each in their own code; the
;   low bytes of distances as 8 plain bits.
;   token: high nibble literal count, low nibble m; 15 means more count
;          bytes follow, each added, until one below 255;
;   then the literals;
;   m = 0: no match; m > 0: match length m + 3, then a 16-bit distance,
;          high byte first.
;   token 0: end of the data.
; Text repeats little in long runs, so the codes, not the matches alone,
; make a pager file small. Counts never exceed F000h and the output
; pointer is normalised every sequence, so no copy crosses the end of a
; 64 KB segment.

        cpu 8086
        org 0

TABLE   equ 16*2 + 256                  ; counts (words), symbols in code order
LENGTHS equ 3*TABLE                     ; 256 code lengths while building
STACK   equ LENGTHS + 256 + 1024        ; top of the stack (SP at entry): room
                                        ; for the interrupts of resident programs

start:  jmp short entry
        nop

; --- parameters, filled in by the packer ---------------------------------
magic           db 'KVLZ'
head_paras      dw 0            ; paragraphs of this code and the relocations
head_rel        dw 0            ; where they go, relative to L
bits_paras      dw 0            ; paragraphs of the packed data
bits_rel        dw 0            ; where it goes, relative to L
reloc_count     dw 0
reloc_table     dw 0            ; offset in this segment of off:seg pairs
orig_ip         dw 0            ; the program's entry, relative to L
orig_cs         dw 0
orig_ss         dw 0
orig_sp         dw 0
stack_bytes     dw STACK        ; read by the packer: the stack segment's size
; --- working data --------------------------------------------------------
load_seg dw 0
bitptr  dw 0, 0                 ; offset, segment (offset below 16)
bitbuf  db 0
bitcnt  db 0

entry:  push ax                         ; the registers DOS gave
        push bx
        push cx
        push dx
        push si
        push di
        push bp
        push ds
        push es
        cld
        mov ax, cs
        mov [cs:load_seg], ax
        ; The head goes up first: its new place lies above everything
        ; loaded, so the two do not overlap.
        mov bx, [cs:head_paras]
        mov dx, ax                      ; source paragraph
        add ax, [cs:head_rel]           ; destination paragraph
        mov bp, ax
.move:  mov cx, 0x800
        cmp bx, cx
        jae .chunk
        mov cx, bx
.chunk: sub bx, cx
        mov ds, dx
        mov es, ax
        add dx, cx
        add ax, cx
        shl cx, 1
        shl cx, 1
        shl cx, 1                       ; words
        xor si, si
        xor di, di
        rep movsw
        or bx, bx
        jnz .move
        push bp
        mov ax, moved
        push ax
        retf

moved:  ; CS is the moved head now. The data goes up to bits_rel, which may
        ; overlap where it lies: so it moves from its top down.
        mov dx, [cs:load_seg]
        mov ax, dx
        add dx, [cs:head_paras]         ; source paragraph
        add ax, [cs:bits_rel]           ; destination paragraph
        mov [cs:bitptr+2], ax
        mov bx, [cs:bits_paras]
        add dx, bx                      ; just past the source
        add ax, bx                      ; just past the destination
        std
.down:  mov cx, 0x800
        cmp bx, cx
        jae .piece
        mov cx, bx
.piece: sub bx, cx
        sub dx, cx
        sub ax, cx
        mov ds, dx
        mov es, ax
        shl cx, 1
        shl cx, 1
        shl cx, 1                       ; words
        mov si, cx
        shl si, 1
        dec si
        dec si                          ; the last word of the piece
        mov di, si
        rep movsw
        or bx, bx
        jnz .down
        cld
        ; the tables go to the stack segment
        push ss
        pop es
        xor di, di
        mov dl, 3
.table: call build
        add di, TABLE
        dec dl
        jnz .table
        mov es, [cs:load_seg]
        xor di, di

sequence:
        call norm_di
        xor si, si                      ; tokens and counts
        call huff
        or al, al
        jz unpacked
        mov dl, al                      ; keep the token
        mov cl, 4
        shr al, cl
        call length
        jcxz .match
.lit:   mov si, TABLE                   ; literals
        call huff
        stosb
        loop .lit
        call norm_di
.match: mov al, dl
        and al, 15
        jz sequence
        call length
        add cx, 3
        mov si, 2*TABLE                 ; distance, high byte
        call huff
        mov ah, al
        mov bl, 8                       ; low byte as plain bits
.low:   call bit
        rcl al, 1
        dec bl
        jnz .low
        mov bx, ax
        and bx, 15
        push cx
        mov cl, 4
        shr ax, cl                      ; whole paragraphs back
        pop cx
        mov si, di
        sub si, bx
        jnc .same
        add si, 16                      ; one paragraph more
        inc ax
.same:  mov bx, es
        sub bx, ax
        mov ds, bx
        rep movsb                       ; byte by byte: overlaps repeat
        jmp short sequence

; al = nibble -> cx = count, with the extension bytes
length: xor ah, ah
        mov cx, ax
        cmp al, 15
        jne .done
.more:  xor si, si
        call huff
        xor ah, ah
        add cx, ax
        cmp al, 255
        je .more
.done:  ret

norm_di:
        mov ax, di
        and di, 15
        mov cl, 4
        shr ax, cl
        mov cx, es
        add cx, ax
        mov es, cx
        ret

; -> CF = the next bit of the stream
bit:    dec byte [cs:bitcnt]
        jns .have
        push ds
        push si
        push ax
        lds si, [cs:bitptr]
        lodsb
        mov [cs:bitbuf], al
        mov byte [cs:bitcnt], 7
        mov ax, ds                      ; keep the offset below 16
        cmp si, 16
        jb .keep
        xor si, si
        inc ax
.keep:  mov [cs:bitptr], si
        mov [cs:bitptr+2], ax
        pop ax
        pop si
        pop ds
.have:  shl byte [cs:bitbuf], 1
        ret

; -> al = 4 plain bits
nibble: mov ax, 4
.next:  call bit
        rcl ah, 1
        dec al
        jnz .next
        mov al, ah
        and al, 15
        ret

; Reads one table from the stream into ss:di (di is kept).
build:  push dx
        mov bx, LENGTHS
.read:  call nibble
        mov cx, 1
        or al, al
        jnz .store
        call nibble                     ; a run of symbols without a code
        mov cl, al
        inc cx
        xor al, al
.store: mov [ss:bx], al
        inc bx
        loop .store
        cmp bx, LENGTHS + 256
        jb .read
        ; counts per length, and the symbols ordered by length
        mov si, di
        add si, 32                      ; next symbol slot
        mov dx, 1                       ; length
.len:   mov bx, dx
        shl bx, 1
        mov word [ss:di+bx], 0
        xor bx, bx
.sym:   cmp [ss:bx+LENGTHS], dl
        jne .skip
        mov [ss:si], bl
        inc si
        push bx
        mov bx, dx
        shl bx, 1
        inc word [ss:di+bx]
        pop bx
.skip:  inc bl
        jnz .sym
        inc dx
        cmp dl, 16
        jb .len
        pop dx
        ret

; si = a table in the stack segment -> al = one symbol decoded
huff:   push bx
        push cx
        push dx
        push si
        xor dx, dx                      ; code
        xor cx, cx                      ; first code of this length
        xor bx, bx                      ; symbols of the shorter lengths
.len:   inc si
        inc si
        call bit
        rcl dx, 1
        mov ax, [ss:si]                 ; count of this length
        add cx, ax
        cmp dx, cx
        jb .found
        add bx, ax
        shl cx, 1
        jmp short .len
.found: sub cx, ax
        sub dx, cx
        add bx, dx
        pop si
        mov al, [ss:bx+si+32]
        pop dx
        pop cx
        pop bx
        ret

unpacked:
        ; the original relocations: segment words get L added
        mov dx, [cs:load_seg]
        mov cx, [cs:reloc_count]
        mov si, [cs:reloc_table]
.reloc: jcxz .start
        mov ax, [cs:si+2]
        add ax, dx
        mov es, ax
        mov bx, [cs:si]
        add [es:bx], dx
        add si, 4
        dec cx
        jmp short .reloc
.start: add [cs:orig_cs], dx
        add [cs:orig_ss], dx
        pop es
        pop ds
        pop bp
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        cli
        mov ss, [cs:orig_ss]
        mov sp, [cs:orig_sp]
        sti                             ; takes effect after the jump
        jmp far [cs:orig_ip]

relocations:    ; the original relocation table follows
