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
; Packed data: 16-bit little-endian words, each read from its most
; significant bit; packed_stream.h in the packer tells the blocks, codes
; and symbols. In short: per block a last-block bit, the code lengths in a
; code of their own, then literals 0-255, the end 256, and matches 257-284
; each followed by extra length bits, a distance symbol and extra distance
; bits. Distance symbols 0 and 1 repeat one of the last two distances.
; Distances reach back over the whole image.
;
; Registers while unpacking: ES:DI the next byte of the image, DS:SI the
; next word of the data, BP the bits of the last word not yet used,
; followed by a 1 bit that marks their end.

        cpu 8086
        org 0

; Code tables in the stack segment: for each length 1-15 the number of
; codes (words at +2 .. +30), then for each length the offset just past
; its symbols (words at +34 .. +62), then the symbols in code order.
LITTAB  equ 0                           ; 285 literal and length symbols
DISTTAB equ LITTAB + 64 + 2*285         ; 42 distance symbols
CLTAB   equ DISTTAB + 64 + 2*42         ; 19 code length symbols
LENGTHS equ CLTAB + 64 + 2*19           ; the code lengths of a block
CLLEN   equ LENGTHS + 285 + 42          ; the code length code's lengths
STACK   equ (CLLEN + 19 + 1024 + 15) & ~15  ; top of the stack (SP at entry):
                                        ; room for the interrupts of resident programs

start:  jmp short entry
        nop

; --- parameters, filled in by the packer ---------------------------------
magic           db 'KVL2'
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
load_seg        dw 0
last_block      db 0
lengths_end     dw 0            ; just past the code lengths of this block
rep_last        dd 1            ; the last distance used
rep_before      dd 1            ; the one before it
order           db 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15

; CF = the next bit of the data
%macro NEXT_BIT 0
        add bp, bp
        jnz %%have
        call refill
%%have:
%endmacro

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
        push ax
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
        pop ds
        xor si, si
        mov bp, 0x8000                  ; no bits yet
        mov es, [cs:load_seg]
        xor di, di

; --- a block's codes -----------------------------------------------------
block:  mov cx, 1
        call read_bits
        mov [cs:last_block], al
        mov cx, 5
        call read_bits
        add ax, 257
        push ax                         ; literal and length symbols
        mov cx, 6
        call read_bits
        inc ax
        push ax                         ; distance symbols
        mov cx, 4
        call read_bits
        add ax, 4
        ; the code length code's lengths, in their order
        push di
        mov di, CLLEN
        mov cx, 19
.clear: mov byte [ss:di], 0
        inc di
        loop .clear
        mov [cs:lengths_end], ax        ; for now: how many there are
        xor bx, bx
.cl:    mov cx, 3
        call read_bits
        mov cl, [cs:order+bx]
        mov di, cx
        mov [ss:di+CLLEN], al
        inc bx
        cmp bx, [cs:lengths_end]
        jb .cl
        mov bx, CLTAB
        mov dx, CLLEN
        mov cx, 19
        call build
        ; the code lengths of both codes in one row
        pop di
        pop ax                          ; distance symbols
        pop dx                          ; literal and length symbols
        push dx
        push ax
        add ax, dx
        add ax, LENGTHS
        mov [cs:lengths_end], ax
        push di
        mov di, LENGTHS
.len:   mov bx, CLTAB
        call decode
        mov cx, 1
        cmp al, 16
        jb .fill
        mov bl, al
        je .again
        mov cx, 3
        cmp bl, 17
        je .zeros
        mov cx, 7
.zeros: call read_bits
        add ax, 3
        cmp bl, 17
        je .zero
        add ax, 8                       ; 18: from 11 on
.zero:  mov cx, ax
        xor al, al
        jmp short .fill
.again: mov cx, 2
        call read_bits
        add ax, 3
        mov cx, ax
        mov al, [ss:di-1]
.fill:  mov [ss:di], al
        inc di
        loop .fill
        cmp di, [cs:lengths_end]
        jb .len
        pop di
        pop cx                          ; distance symbols
        pop ax                          ; literal and length symbols
        push cx
        mov cx, ax
        mov bx, LITTAB
        mov dx, LENGTHS
        push dx
        push cx
        call build
        pop cx
        pop dx
        add dx, cx
        pop cx
        mov bx, DISTTAB
        call build

; --- the symbols ---------------------------------------------------------
symbol: mov bx, LITTAB
        call decode
        or ah, ah
        jnz .other
        stosb
        cmp di, 0xFE00
        jb symbol
        call norm_di
        jmp short symbol
.other: cmp ax, 256
        je .end
        sub ax, 257                     ; the length code
        cmp al, 8
        jb .short
        mov cl, al
        shr cl, 1
        shr cl, 1
        dec cl
        xor ch, ch                      ; extra bits
        and ax, 3
        or al, 4
        call shift_in
.short: add ax, 2
        push ax                         ; the length
        mov bx, DISTTAB
        call decode
        xor dx, dx
        cmp al, 1
        ja .fresh
        jb .last                        ; 0: the last distance again
        mov ax, [cs:rep_before]         ; 1: the one before, now the last
        mov dx, [cs:rep_before+2]
        jmp short .remember
.last:  mov ax, [cs:rep_last]
        mov dx, [cs:rep_last+2]
        jmp short .have
.fresh: sub al, 2
        cmp al, 4
        jb .near
        mov cl, al
        shr cl, 1
        dec cl
        xor ch, ch                      ; extra bits
        and ax, 1
        or al, 2
        call shift_in
.near:  add ax, 1                       ; dx:ax = the distance
        adc dx, 0
.remember:                              ; the last becomes the one before
        mov cx, [cs:rep_last]
        mov [cs:rep_before], cx
        mov cx, [cs:rep_last+2]
        mov [cs:rep_before+2], cx
        mov [cs:rep_last], ax
        mov [cs:rep_last+2], dx
.have:  mov bx, ax
        mov cl, 4
        shr ax, cl
        mov cl, 12
        shl dx, cl
        or dx, ax                       ; in whole paragraphs
        ; The copy starts at the paragraph and offset (below 16) of the
        ; byte that far back: no segment arithmetic wraps below the image.
        mov ax, di
        mov cl, 4
        shr ax, cl
        sub ax, dx
        mov dx, es
        add ax, dx
        and bx, 15
        mov dx, di
        and dx, 15
        sub dx, bx
        jnc .same
        add dx, 16                      ; one paragraph more
        dec ax
.same:  pop cx                          ; the length
        push ds
        push si
        mov ds, ax
        mov si, dx
        rep movsb                       ; byte by byte: overlaps repeat
        pop si
        pop ds
        ; DI stays below FE00h, so no copy of up to 257 bytes to ES:DI
        ; crosses a segment's end.
        cmp di, 0xFE00
        jb symbol
        call norm_di
        jmp symbol
.end:   cmp byte [cs:last_block], 0
        jne unpacked
        jmp block

; ES:DI with DI below 16
norm_di:
        mov ax, di
        and di, 15
        mov cl, 4
        shr ax, cl
        mov cx, es
        add cx, ax
        mov es, cx
        ret

; a new word of the data into BP -> CF = its first bit
refill: mov bp, [si]
        add si, 2
        jnc .same
        push ax                         ; on into the next 64 KB
        mov ax, ds
        add ax, 0x1000
        mov ds, ax
        pop ax
.same:  stc
        adc bp, bp
        ret

; cx bits -> ax
read_bits:
        xor ax, ax
; cx bits shifted into dx:ax from below
shift_in:
        jcxz .done
.next:  NEXT_BIT
        rcl ax, 1
        rcl dx, 1
        loop .next
.done:  ret

; bx = a table -> ax = the symbol of the next code
decode: xor dx, dx                      ; the code less the first code of its length
.next:  add bx, 2
        NEXT_BIT
        adc dx, dx
        sub dx, [ss:bx]                 ; not among the codes of this length
        jnc .next
        add dx, dx
        add dx, [ss:bx+32]
        mov bx, dx
        mov ax, [ss:bx]
        ret

; bx = a table, ss:dx the code lengths of its cx symbols: counts, ends and
; the symbols ordered by length into the table
build:  push si
        push di
        lea di, [bx+64]                 ; where the next symbol goes
        mov al, 1                       ; the length
.len:   add bx, 2
        mov word [ss:bx], 0
        push cx
        mov si, dx
.sym:   cmp [ss:si], al
        jne .skip
        mov [ss:di], si
        sub [ss:di], dx                 ; the symbol
        add di, 2
        inc word [ss:bx]
.skip:  inc si
        loop .sym
        pop cx
        mov [ss:bx+32], di
        inc al
        cmp al, 16
        jb .len
        pop di
        pop si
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
